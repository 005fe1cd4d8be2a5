#ifndef BRIXO_APP_KIT_BXK_NOTIFICATION_CENTER_H_
#define BRIXO_APP_KIT_BXK_NOTIFICATION_CENTER_H_

#include <QGuiApplication>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class BXCMessage;
class QDBusPendingCallWatcher;

// Messages of other users as desktop notifications over the session bus;
// a click on one names its conversation. Every bus call is asynchronous, so
// the window never waits for the notification server. A burst is gathered
// per conversation: its first message shows at once, and the newest of
// those that follow within the gathering interval replaces it when the
// interval ends. Bodies are cut to a readable length. Main thread only.
class BXKNotificationCenter : public QObject {
  Q_OBJECT

 public:
  // Receives the conversation ("channel_id") of a clicked notification.
  using ClickHandler = std::function<void(const QString& channelID)>;

  using ApplicationState = std::function<Qt::ApplicationState()>;

  // How long a conversation's notification stands before a newer message
  // of it replaces it.
  static constexpr std::chrono::milliseconds kGatherInterval{5000};
  // Characters (as the reader counts them) of a body or a summary before
  // it is cut.
  static constexpr int kBodyLength = 300;
  static constexpr int kSummaryLength = 100;
  // Code points a cut text may hold per character of its length.
  static constexpr int kCodePointsPerCharacter = 4;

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
  void setGatherInterval(std::chrono::milliseconds interval) { gatherInterval_ = interval; }
  // Whether a conversation's interval still runs.
  bool isGathering() const { return !gatherings_.empty(); }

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
  // One conversation's notification while its gathering interval runs.
  struct Gathering {
    QTimer interval;
    // The server's id of the notification shown; 0 until it answers.
    uint shownID = 0;
    // The newest message that came during the interval.
    std::optional<Notification> latest;
  };

  static std::optional<Notification> notificationFor(const BXCMessage& message);
  void askCapabilities();
  void capabilitiesArrived(QDBusPendingCallWatcher* watcher);
  // Shows it now, or keeps it for the end of its conversation's interval.
  void gather(const Notification& notification);
  void intervalEnded(const QString& channelID);
  void send(const Notification& notification, uint replacesID);
  void logUnavailable(const QString& why);

  ApplicationState applicationState_;
  Capabilities capabilities_ = Capabilities::kUnknown;
  bool bodyMarkup_ = false;
  bool unavailableLogged_ = false;
  std::vector<Notification> waitingForCapabilities_;
  QHash<uint, QString> channelIDs_;
  std::chrono::milliseconds gatherInterval_ = kGatherInterval;
  std::map<QString, std::unique_ptr<Gathering>> gatherings_;
  ClickHandler clickHandler_;
};

#endif  // BRIXO_APP_KIT_BXK_NOTIFICATION_CENTER_H_
