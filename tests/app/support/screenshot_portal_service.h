#ifndef BRIXO_TESTS_APP_SUPPORT_SCREENSHOT_PORTAL_SERVICE_H_
#define BRIXO_TESTS_APP_SUPPORT_SCREENSHOT_PORTAL_SERVICE_H_

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "tests/app/support/portal_requests.h"

namespace brixo::test {

// The desktop portal's screenshot interface on the session bus, over a
// connection of its own, as the portal documentation gives it: a call
// returns the handle of a request object, whose Response signal follows a
// turn later with what the test set.
class ScreenshotPortalService : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
  Q_PROPERTY(uint version READ version)

 public:
  // Takes the portal's service name; registered() tells whether that worked.
  ScreenshotPortalService();
  ~ScreenshotPortalService() override;

  bool registered() const { return registered_; }
  // Every request from now on is answered with `response` (0 success, 1
  // cancelled, 2 another failure) and, when not empty, the picture's `uri`.
  void answerWith(uint response, const QString& uri = {});
  // Requests from now on get no answer.
  void holdAnswers() { holding_ = true; }
  int requests() const { return requests_; }
  // The options of the last request.
  const QVariantMap& lastOptions() const { return lastOptions_; }
  // The request paths the program asked the portal to close.
  const QStringList& closedRequests() const { return requestObjects_.closed(); }

  uint version() const { return 2; }

 public Q_SLOTS:
  QDBusObjectPath Screenshot(const QString& parentWindow, const QVariantMap& options);

 private:
  void respond(const QString& handle);

  const QString connectionName_;
  QDBusConnection connection_;
  bool registered_ = false;
  bool holding_ = false;
  uint response_ = 0;
  QString uri_;
  int requests_ = 0;
  QVariantMap lastOptions_;
  PortalRequests requestObjects_;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_SCREENSHOT_PORTAL_SERVICE_H_
