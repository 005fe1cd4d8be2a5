#ifndef BRIXO_APP_KIT_BXK_NOTIFICATION_CENTER_H_
#define BRIXO_APP_KIT_BXK_NOTIFICATION_CENTER_H_

#include <QGuiApplication>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BXCMessage;
class QDBusPendingCallWatcher;

// Messages of other users as desktop notifications over the session bus;
// a click on one names its conversation. Every bus call is asynchronous, so
// the window never waits for the notification server. Main thread only.
class BXKNotificationCenter : public QObject {
  Q_OBJECT

 public:
  // Receives the conversation ("channel_id") of a clicked notification.
  using ClickHandler = std::function<void(const QString& channelID)>;

  using ApplicationState = std::function<Qt::ApplicationState()>;

  static BXKNotificationCenter& defaultCenter();

  // `applicationState` tells whether the app is in front (Qt's own state
  // unless a test gives another).
  explicit BXKNotificationCenter(
      ApplicationState applicationState = QGuiApplication::applicationState);
  ~BXKNotificationCenter() override;

  // Replaces how it tells whether the app is in front.
  void setApplicationState(ApplicationState applicationState) {
    applicationState_ = std::move(applicationState);
  }

  // notifyMessage: nothing while the app is in front, for a sender missing
  // from the user cache, or without a notification server.
  void notifyMessage(const std::shared_ptr<BXCMessage>& message);
  // channelIDForNotification: none for a notification not made here.
  std::optional<QString> channelIDForNotification(uint notificationID) const;
  // Closes every notification still shown.
  void removeAllDelivered();
  // The holder guards its own lifetime (a QPointer check).
  void setClickHandler(ClickHandler handler) { clickHandler_ = std::move(handler); }

 private Q_SLOTS:
  void actionInvoked(uint notificationID, const QString& actionKey);
  void notificationClosed(uint notificationID, uint reason);

 private:
  struct Notification {
    QString summary;
    QString body;
    QString channelID;
  };
  enum class Capabilities { kUnknown, kAsking, kKnown };

  static std::optional<Notification> notificationFor(const BXCMessage& message);
  void askCapabilities();
  void capabilitiesArrived(QDBusPendingCallWatcher* watcher);
  void send(const Notification& notification);
  void logUnavailable(const QString& why);

  ApplicationState applicationState_;
  Capabilities capabilities_ = Capabilities::kUnknown;
  bool bodyMarkup_ = false;
  bool unavailableLogged_ = false;
  std::vector<Notification> waitingForCapabilities_;
  QHash<uint, QString> channelIDs_;
  ClickHandler clickHandler_;
};

#endif  // BRIXO_APP_KIT_BXK_NOTIFICATION_CENTER_H_
