/*
 * Plays the screenshot portal on the session bus. Screenshot() records the call and returns a
 * request handle, and respond() later emits the Response signal on that handle with the answer set
 * by answerWith(). Close calls on the handles go to the PortalRequests object registered for the
 * subtree below.
 */
#include "tests/app/support/screenshot_portal_service.h"

#include <QDBusMessage>
#include <QTimer>

namespace brixo::test {
namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

QString NextPortalConnectionName() {
  static int counter = 0;
  return QStringLiteral("brixo-test-portal-%1").arg(++counter);
}

}  // namespace

ScreenshotPortalService::ScreenshotPortalService()
    : connectionName_(NextPortalConnectionName()),
      connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)) {
  // The service name comes last, so whoever sees it finds both the portal and its request paths in
  // place.
  registered_ = connection_.isConnected() &&
                connection_.registerObject(
                    kPortalPath, this,
                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
                connection_.registerVirtualObject(PortalRequests::kPath, &requestObjects_,
                                                  QDBusConnection::SubPath) &&
                connection_.registerService(kPortalService);
}

ScreenshotPortalService::~ScreenshotPortalService() {
  connection_.unregisterService(kPortalService);
  connection_.unregisterObject(PortalRequests::kPath, QDBusConnection::UnregisterTree);
  connection_.unregisterObject(kPortalPath);
  QDBusConnection::disconnectFromBus(connectionName_);
}

void ScreenshotPortalService::answerWith(uint response, const QString& uri) {
  holding_ = false;
  response_ = response;
  uri_ = uri;
}

QDBusObjectPath ScreenshotPortalService::Screenshot(const QString& /*parentWindow*/,
                                                    const QVariantMap& options) {
  ++requests_;
  lastOptions_ = options;
  // The handle follows from the caller's bus name and token, so a client can subscribe before it
  // calls: ":1.42" with token "t1" gives ".../request/1_42/t1".
  QString sender = message().service().mid(1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  const QString handle =
      QStringLiteral("%1/request/%2/%3")
          .arg(kPortalPath, sender, options.value(QStringLiteral("handle_token")).toString());
  // The zero timer fires from the event loop, after this slot has returned the handle. Holding is
  // decided here, at the call, but the answer is read in respond(), so an answerWith() in between
  // still changes it.
  if (!holding_) QTimer::singleShot(0, this, [this, handle] { respond(handle); });
  return QDBusObjectPath(handle);
}

void ScreenshotPortalService::respond(const QString& handle) {
  QDBusMessage signal = QDBusMessage::createSignal(
      handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
  QVariantMap results;
  if (!uri_.isEmpty()) results.insert(QStringLiteral("uri"), uri_);
  // The uint and the map make up the signal's two arguments, the response code and its results.
  signal << response_ << results;
  connection_.send(signal);
}

}  // namespace brixo::test
