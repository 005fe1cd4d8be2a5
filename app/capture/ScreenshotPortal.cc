#include "app/capture/ScreenshotPortal.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QTimer>
#include <utility>

#include "app/kit/AlertPresenter.h"

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kResponse = QStringLiteral("Response");
const char* const kResponseSlot = SLOT(onResponse(uint, QVariantMap));
constexpr uint kResponseSuccess = 0;
constexpr uint kResponseCancelled = 1;

std::chrono::milliseconds& answerTimeout() {
  static std::chrono::milliseconds timeout = ScreenshotPortal::kAnswerTimeout;
  return timeout;
}

QString nextToken() {
  static uint counter = 0;
  return QStringLiteral("brixo_capture_%1").arg(++counter);
}

// Where the portal puts the request object of `token`: the caller's unique
// name without its colon, dots made underscores.
QString expectedHandle(const QDBusConnection& bus, const QString& token) {
  const QString sender = bus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
  return kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

}  // namespace

ScreenshotPortal::ScreenshotPortal(QDBusConnection bus) : bus_(std::move(bus)) {
  answerTimeout_.setSingleShot(true);
  // A portal that took the request and never answers would hold every
  // later capture.
  connect(&answerTimeout_, &QTimer::timeout, this, [this] {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] { AlertPresenter::present(qtTrId("S_CAPTURE_NO_ANSWER")); }, Qt::QueuedConnection);
    closeRequest();
    finish({}, "the desktop portal did not answer in time");
  });
}

void ScreenshotPortal::setAnswerTimeout(std::chrono::milliseconds timeout) {
  answerTimeout() = timeout;
}

ScreenshotPortal::~ScreenshotPortal() { closeRequest(); }

void ScreenshotPortal::closeRequest() {
  if (!std::exchange(requestOpen_, false) || QCoreApplication::instance() == nullptr) return;
  bus_.send(QDBusMessage::createMethodCall(kPortalService, handle_, kRequestInterface,
                                           QStringLiteral("Close")));
}

void ScreenshotPortal::take(Answer answer) {
  answer_ = std::move(answer);
  if (!bus_.isConnected()) {
    finish({}, "no session bus to reach the desktop portal");
    return;
  }
  const QString token = nextToken();
  // Before the call: the answer may come before the call's reply.
  listenAt(expectedHandle(bus_, token));
  auto* const portalWatcher = new QDBusServiceWatcher(
      kPortalService, bus_, QDBusServiceWatcher::WatchForUnregistration, this);
  connect(portalWatcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
    requestOpen_ = false;
    finish({}, "the desktop portal quit before it answered");
  });
  QDBusMessage call = QDBusMessage::createMethodCall(
      kPortalService, kPortalPath, kScreenshotInterface, QStringLiteral("Screenshot"));
  call << QString()
       << QVariantMap{{QStringLiteral("handle_token"), token},
                      {QStringLiteral("modal"), true},
                      {QStringLiteral("interactive"), false}};
  answerTimeout_.start(answerTimeout());
  requestOpen_ = true;
  auto* const pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, &ScreenshotPortal::onCalled);
}

void ScreenshotPortal::onCalled(QDBusPendingCallWatcher* call) {
  call->deleteLater();
  const QDBusPendingReply<QDBusObjectPath> reply = *call;
  if (!answer_) {
    // Given up before a portal older than the handle token named the path
    // it chose: the request there goes too.
    if (!reply.isError() && reply.value().path() != handle_) {
      handle_ = reply.value().path();
      requestOpen_ = true;
      closeRequest();
    }
    return;
  }
  if (reply.isError()) {
    requestOpen_ = false;
    finish({}, "the desktop portal cannot take a screenshot: ", reply.error().message());
    // The user asked for a capture that cannot even start: say why, once the
    // capture has ended.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [] { AlertPresenter::present(qtTrId("S_NO_SCREENSHOT_PORTAL_ALERT")); });
    return;
  }
  // Portals older than the handle token choose the path themselves.
  const QString handle = reply.value().path();
  if (handle != handle_) listenAt(handle);
}

void ScreenshotPortal::listenAt(const QString& handle) {
  if (!handle_.isEmpty()) {
    bus_.disconnect(kPortalService, handle_, kRequestInterface, kResponse, this, kResponseSlot);
  }
  handle_ = handle;
  bus_.connect(kPortalService, handle_, kRequestInterface, kResponse, this, kResponseSlot);
}

void ScreenshotPortal::onResponse(uint response, const QVariantMap& results) {
  // An answered request is gone at the portal.
  requestOpen_ = false;
  if (response == kResponseSuccess) {
    finish(QUrl(results.value(QStringLiteral("uri")).toString()));
  } else if (response == kResponseCancelled) {
    finish({}, "the screenshot was refused at the desktop portal");
  } else {
    finish({}, "the desktop portal failed to take the screenshot");
  }
}

void ScreenshotPortal::finish(const QUrl& uri, const char* failure, const QString& detail) {
  if (!answer_) return;
  answerTimeout_.stop();
  if (failure != nullptr) qWarning("capture: %s%s", failure, qPrintable(detail));
  if (uri.isEmpty() && failure == nullptr) {
    qWarning("capture: the desktop portal named no picture");
  }
  bus_.disconnect(kPortalService, handle_, kRequestInterface, kResponse, this, kResponseSlot);
  const Answer answer = std::exchange(answer_, nullptr);
  // May end this object: nothing of it is used from here on.
  answer(uri);
}
