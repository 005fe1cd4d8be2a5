/*
 * Sends the unread count to launchers as a D-Bus signal. Each new count is stored and told to the
 * observer first, then broadcast if the bus is connected. A signal has no reply, so nothing here
 * learns whether a launcher took it.
 */
#include "app/kit/DockBadge.h"

#include <QDBusMessage>
#include <QString>
#include <QVariantMap>
#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr char kObjectPath[] = "/com/brixo/desktop/LauncherEntry";
constexpr char kLauncherEntryInterface[] = "com.canonical.Unity.LauncherEntry";
constexpr char kSignal[] = "Update";
constexpr char kApplicationUri[] = "application://brixo.desktop";

QDBusMessage updateSignal(quint64 count) {
  // The count travels as a signed 64-bit number; one above that range is capped at its maximum,
  // where a plain cast would turn it negative.
  const auto wireCount = static_cast<qint64>(
      std::min<quint64>(count, static_cast<quint64>(std::numeric_limits<qint64>::max())));
  QDBusMessage message = QDBusMessage::createSignal(
      QLatin1String(kObjectPath), QLatin1String(kLauncherEntryInterface), QLatin1String(kSignal));
  const QVariantMap properties{
      {QStringLiteral("count"), QVariant::fromValue(wireCount)},
      {QStringLiteral("count-visible"), count > 0},
  };
  message << QString::fromLatin1(kApplicationUri) << properties;
  return message;
}

}  // namespace

DockBadge& DockBadge::shared() {
  static DockBadge badge(QDBusConnection::sessionBus());
  return badge;
}

DockBadge::DockBadge(QDBusConnection bus) : bus_(std::move(bus)) {}

void DockBadge::setCountObserver(std::function<void(quint64)> observer) {
  countObserver_ = std::move(observer);
}

void DockBadge::setDockNumUnread(quint64 count) {
  // Stored and reported before the bus is checked, so the observer works without a bus too.
  lastCount_ = count;
  if (countObserver_) countObserver_(count);
  if (!bus_.isConnected()) {
    // Warns once per badge, not at each new count.
    if (!reportedNoBus_) {
      reportedNoBus_ = true;
      qWarning("no session bus: the unread count is not shown on the launcher icon");
    }
    return;
  }
  bus_.send(updateSignal(count));
}
