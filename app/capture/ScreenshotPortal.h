#ifndef BRIXO_APP_CAPTURE_SCREENSHOT_PORTAL_H_
#define BRIXO_APP_CAPTURE_SCREENSHOT_PORTAL_H_

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <chrono>
#include <functional>

class QDBusPendingCallWatcher;

// One request for a picture of the whole desktop to the desktop portal on
// the session bus. The portal answers through a request object of its own,
// whose path the caller knows beforehand, and may first ask the user.
class ScreenshotPortal : public QObject {
  Q_OBJECT

 public:
  // The picture's address as the portal gave it; an empty one when there is
  // none, after a line on stderr that says why.
  using Answer = std::function<void(const QUrl& uri)>;

  explicit ScreenshotPortal(QDBusConnection bus = QDBusConnection::sessionBus());
  // A request still open is closed: the portal drops any question it shows.
  ~ScreenshotPortal() override;

  // Asks once; `answer` runs once, unless this goes first.
  void take(Answer answer);

  // How long a request may go unanswered before the user is told and the
  // answer is no picture; for requests asked from now on.
  static constexpr std::chrono::milliseconds kAnswerTimeout{60000};
  static void setAnswerTimeout(std::chrono::milliseconds timeout);

 private Q_SLOTS:
  void onResponse(uint response, const QVariantMap& results);

 private:
  void onCalled(QDBusPendingCallWatcher* call);
  void listenAt(const QString& handle);
  void finish(const QUrl& uri, const char* failure = nullptr, const QString& detail = {});
  // Asks the portal to drop a request it has not answered, and the question
  // it may show with it.
  void closeRequest();

  QDBusConnection bus_;
  QString handle_;
  Answer answer_;
  // Asked and neither answered nor closed.
  bool requestOpen_ = false;
  QTimer answerTimeout_;
};

#endif  // BRIXO_APP_CAPTURE_SCREENSHOT_PORTAL_H_
