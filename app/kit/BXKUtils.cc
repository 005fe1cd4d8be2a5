/*
 * Small stateless helpers for the app: a device id derived from the machine id, the dock's unread
 * count, screen and platform queries, the team's web pages, and sizes of images and files. The
 * page methods differ only in their path and share one builder, which gives no URL when the
 * subdomain or the result is not valid. The one state kept here is the replaceable source of the
 * machine id, which is read anew for each device id.
 */
#include "app/kit/BXKUtils.h"

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QScreen>
#include <QSysInfo>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "app/kit/DockBadge.h"
#include "cocoa/Utils/BXCRuntime.h"

namespace {

// Keys the device id so that it cannot be matched with the machine id other
// programs see; it is no secret.
constexpr char kDeviceIdKey[] = "com.brixo.desktop.device-id";
// Counted in hex digits: 32 of the 64 that SHA-256 gives, so 128 bits of the digest are kept.
constexpr qsizetype kDeviceIdDigits = 32;

BXKUtils::MachineIdSource& machineIdSource() {
  static BXKUtils::MachineIdSource source;
  return source;
}

// An empty source, as at the start, means Qt's own machine id.
QByteArray machineId() {
  const BXKUtils::MachineIdSource& source = machineIdSource();
  return source ? source() : QSysInfo::machineUniqueId();
}

std::optional<QUrl> teamPage(const QString& subdomain, const char* path) {
  // The subdomain is joined into the host unescaped, so it is checked first: a "/" in it would end
  // the host early and leave the service domain in the path.
  if (!BXCIsDnsLabel(subdomain.toStdString())) {
    return std::nullopt;
  }
  const QString domain = QString::fromStdString(BXCCurrentServiceSettings().service_domain);
  const QUrl url(
      QStringLiteral("https://") + subdomain + QLatin1Char('.') + domain + QLatin1String(path),
      QUrl::StrictMode);
  if (!url.isValid()) {
    return std::nullopt;
  }
  return url;
}

}  // namespace

std::optional<QString> BXKUtils::serialNumber() {
  const QByteArray id = machineId();
  if (id.isEmpty()) {
    return std::nullopt;
  }
  const QByteArray digest =
      QMessageAuthenticationCode::hash(id, QByteArray(kDeviceIdKey), QCryptographicHash::Sha256);
  return QString::fromLatin1(digest.toHex().left(kDeviceIdDigits));
}

// Hands back the source it replaces, so that a caller can put it back later.
BXKUtils::MachineIdSource BXKUtils::setMachineIdSource(MachineIdSource source) {
  return std::exchange(machineIdSource(), std::move(source));
}

void BXKUtils::setDockNumUnread(quint64 count) { DockBadge::shared().setDockNumUnread(count); }

double BXKUtils::screenScale() {
  const QScreen* const screen = QGuiApplication::primaryScreen();
  return screen ? screen->devicePixelRatio() : 1.0;
}

bool BXKUtils::isWaylandSession() {
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

BXKRange BXKUtils::rangeAdjustEmojiString(const QString& string, BXKRange range) {
  // The start is clamped first, since the room left for the length depends on it: in a string of
  // 5, location 3 and length 10 give 3 and 2.
  const qsizetype start = std::clamp<qsizetype>(range.location, 0, string.size());
  const qsizetype length = std::clamp<qsizetype>(range.length, 0, string.size() - start);
  const QString part = string.mid(start, length);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, part);
  qsizetype count = 0;
  // At the end, and at once for an empty part, the finder returns -1.
  while (finder.toNextBoundary() > 0) {
    ++count;
  }
  return {count, count};
}

std::optional<QUrl> BXKUtils::profileURLFromSubdomain(const QString& subdomain) {
  return teamPage(subdomain, "/account/setting");
}

std::optional<QUrl> BXKUtils::forgotPasswordURLFromSubdomain(const QString& subdomain) {
  return teamPage(subdomain, "/forgot");
}

std::optional<QUrl> BXKUtils::serviceURLFromSubdomain(const QString& subdomain) {
  return teamPage(subdomain, "/services");
}

std::optional<QUrl> BXKUtils::invitesURLFromSubdomain(const QString& subdomain) {
  return teamPage(subdomain, "/admin/invites");
}

std::optional<QUrl> BXKUtils::helpURLFromSubdomain(const QString& subdomain) {
  return teamPage(subdomain, "/help");
}

std::optional<QUrl> BXKUtils::dashboardURLFromSubdomain(const QString& subdomain) {
  return teamPage(subdomain, "/dashboard");
}

std::optional<QUrl> BXKUtils::teamSettingURLFromSubdomain(const QString& subdomain) {
  return teamPage(subdomain, "/admin");
}

QSizeF BXKUtils::imageSizeWithOriginSize(QSizeF originSize, QSizeF maxSize) {
  const double maxWidth = maxSize.width();
  const double maxHeight = maxSize.height();
  // Nothing fits an empty box; dividing by its side would give no number.
  if (maxWidth <= 0 || maxHeight <= 0) {
    return {0, 0};
  }
  // A side of 0 takes the box's side: 0 x 50 in a box of 200 x 100 gives 200 x 50.
  const double width = originSize.width() == 0 ? maxWidth : originSize.width();
  const double height = originSize.height() == 0 ? maxHeight : originSize.height();
  if (width > maxWidth || height > maxHeight) {
    // The side that overflows more sets the ratio for both, which keeps the aspect: 400 x 100 in
    // 200 x 100 has ratios 2 and 1 and becomes 200 x 50.
    const double ratio = std::max(width / maxWidth, height / maxHeight);
    return {width / ratio, height / ratio};
  }
  return {width, height};
}

QString BXKUtils::fileLengthStringWithLength(quint64 length) {
  // Capped before the cast, as a larger length would turn negative.
  const auto bytes = static_cast<qint64>(
      std::min<quint64>(length, static_cast<quint64>(std::numeric_limits<qint64>::max())));
  return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}
