#include "app/kit/BXKNotificationCenter.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QPointer>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QVariantMap>
#include <algorithm>
#include <memory>
#include <utility>

#include "app/kit/Additions/StringAddition.h"
#include "cocoa/BXCChannel.h"
#include "cocoa/BXCChannelManager.h"
#include "cocoa/BXCMessageCheckingResult.h"
#include "cocoa/BXCMessageFormatter.h"
#include "cocoa/BXCUser.h"
#include "cocoa/BXCUserManager.h"
#include "cocoa/Chat/BXCMessage.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

QDBusMessage NotificationsCall(const QString& method, const QVariantList& arguments = {}) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
  call.setArguments(arguments);
  return call;
}

// Only what would start markup; other users write these texts.
QString EscapeMarkup(QString text) {
  return text.replace(QLatin1Char('&'), QLatin1String("&amp;"))
      .replace(QLatin1Char('<'), QLatin1String("&lt;"))
      .replace(QLatin1Char('>'), QLatin1String("&gt;"));
}

// At most `length` characters as a reader counts them, never splitting
// one, and at most kCodePointsPerCharacter times as many code points (one
// character may hold any number of combining marks or joined emoji), with
// an ellipsis when anything was cut.
QString Shortened(const QString& text, int length) {
  const qsizetype codePoints = qsizetype{length} * BXKNotificationCenter::kCodePointsPerCharacter;
  if (text.size() <= length) return text;
  QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
  qsizetype end = 0;
  for (int count = 0; count < length && end < text.size(); ++count) {
    const qsizetype next = characters.toNextBoundary();
    if (next < 0) break;
    end = next;
  }
  qsizetype at = 0;
  for (qsizetype count = 0; count < codePoints && at < end; ++count) {
    at += text.at(at).isHighSurrogate() && at + 1 < end ? 2 : 1;
  }
  end = at;
  return end < text.size() ? text.left(end) + QChar(0x2026) : text;
}

// `preview` with each of `mentions` ("@name") drawn as names are everywhere
// else, in one pass: a name drawn is not read again (a second mention of a
// name with a marker added a second marker), and where one name begins
// another the longer is taken.
QString WithShownNames(const QString& preview, QStringList mentions) {
  std::sort(mentions.begin(), mentions.end(),
            [](const QString& a, const QString& b) { return a.size() > b.size(); });
  QString shown;
  shown.reserve(preview.size());
  for (qsizetype at = 0; at < preview.size();) {
    const QStringView rest = QStringView(preview).mid(at);
    const auto mention = rest.startsWith(QLatin1Char('@'))
                             ? std::find_if(mentions.cbegin(), mentions.cend(),
                                            [rest](const QString& m) { return rest.startsWith(m); })
                             : mentions.cend();
    if (mention == mentions.cend()) {
      shown += preview.at(at++);
      continue;
    }
    shown += QLatin1Char('@') + bxk::shownName(mention->mid(1));
    at += mention->size();
  }
  return shown;
}

// The message's one-line text with its mentions' names drawn as names are;
// the first names only, since a message may hold thousands.
QString PreviewWithShownNames(const BXCMessage& message) {
  constexpr int kMentions = 50;
  const QString preview = QString::fromStdString(message.preview());
  const auto formatter = BXCMessageFormatter::defaultFormatter();
  if (!formatter || message.text().empty()) return preview;
  QStringList mentions;
  formatter->enumerateMatchesInString(
      message.text(), [&](const BXCMessageCheckingResult& result, unsigned, bool* stop,
                          const BXCMessageFormatter::DisplayText&) {
        const QString shown = QString::fromStdString(result.displayString());
        if (result.type() != BXCMessageCheckingTypeUser || !shown.startsWith(QLatin1Char('@')) ||
            shown.size() < 2 || mentions.contains(shown)) {
          return;
        }
        mentions.append(shown);
        *stop = mentions.size() == kMentions;
      });
  return WithShownNames(preview, std::move(mentions));
}

QString ChannelName(const std::string& channelID) {
  const auto channels = BXCChannelManager::defaultManager();
  const auto channel = channels ? channels->fetchChannelFromCacheByID(channelID) : nullptr;
  return channel ? bxk::shownName(channel->name()) : QString();
}

// Owned by `parent` until its call ends (deleteLater in the handler).
QDBusPendingCallWatcher* Watch(const QDBusMessage& call, QObject* parent) {
  return std::make_unique<QDBusPendingCallWatcher>(QDBusConnection::sessionBus().asyncCall(call),
                                                   parent)
      .release();
}

}  // namespace

BXKNotificationCenter& BXKNotificationCenter::defaultCenter() {
  // Goes with the application object, while Qt's network and bus are there.
  static QPointer<BXKNotificationCenter> center;
  if (center.isNull()) {
    center = std::make_unique<BXKNotificationCenter>().release();
    center->setParent(QCoreApplication::instance());
  }
  return *center;
}

BXKNotificationCenter::BXKNotificationCenter(ApplicationState applicationState)
    : applicationState_(std::move(applicationState)) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
              SLOT(actionInvoked(uint, QString)));
  bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
              SLOT(notificationClosed(uint, uint)));
}

BXKNotificationCenter::~BXKNotificationCenter() = default;

void BXKNotificationCenter::notifyMessage(const std::shared_ptr<BXCMessage>& message) {
  // The platform's rule the conversation list relies on: the app in front
  // shows the message itself.
  if (message == nullptr || applicationState_() == Qt::ApplicationActive) return;
  std::optional<Notification> notification = notificationFor(*message);
  if (!notification) return;
  if (!QDBusConnection::sessionBus().isConnected()) {
    logUnavailable(QStringLiteral("no session bus"));
    return;
  }
  if (capabilities_ == Capabilities::kKnown) {
    gather(*notification);
    return;
  }
  waitingForCapabilities_.push_back(std::move(*notification));
  askCapabilities();
}

std::optional<BXKNotificationCenter::Notification> BXKNotificationCenter::notificationFor(
    const BXCMessage& message) {
  const auto users = BXCUserManager::defaultManager();
  const auto sender = users ? users->fetchUserFromCacheByUID(message.uid()) : nullptr;
  if (sender == nullptr) return std::nullopt;
  const QString senderName = bxk::shownName(sender->displayName());
  const QString preview = PreviewWithShownNames(message);
  Notification notification{senderName, preview, QString::fromStdString(message.channelID())};
  if (message.toType() == BXCChannelTypeChannel) {
    const QString title = ChannelName(message.channelID());
    // The server has one line for the title; the sender goes above the text.
    if (!title.isEmpty()) {
      notification.summary = title;
      notification.body = senderName + QLatin1Char('\n') + preview;
    }
  }
  // A message or a name may be megabytes; a notification is read at a
  // glance. Shown names are one line each, so the summary is too.
  notification.summary = Shortened(notification.summary, kSummaryLength);
  notification.body = Shortened(notification.body, kBodyLength);
  return notification;
}

void BXKNotificationCenter::askCapabilities() {
  if (capabilities_ == Capabilities::kAsking) return;
  capabilities_ = Capabilities::kAsking;
  QDBusPendingCallWatcher* const watcher =
      Watch(NotificationsCall(QStringLiteral("GetCapabilities")), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          &BXKNotificationCenter::capabilitiesArrived);
}

void BXKNotificationCenter::capabilitiesArrived(QDBusPendingCallWatcher* watcher) {
  watcher->deleteLater();
  const QDBusPendingReply<QStringList> reply = *watcher;
  std::vector<Notification> waiting = std::exchange(waitingForCapabilities_, {});
  if (reply.isError()) {
    // A server may start later: ask again with the next message.
    capabilities_ = Capabilities::kUnknown;
    logUnavailable(reply.error().message());
    return;
  }
  capabilities_ = Capabilities::kKnown;
  bodyMarkup_ = reply.value().contains(QStringLiteral("body-markup"));
  for (const Notification& notification : waiting) gather(notification);
}

void BXKNotificationCenter::gather(const Notification& notification) {
  std::unique_ptr<Gathering>& gathering = gatherings_[notification.channelID];
  if (gathering) {
    gathering->latest = notification;
    return;
  }
  gathering = std::make_unique<Gathering>();
  gathering->interval.setSingleShot(true);
  connect(&gathering->interval, &QTimer::timeout, this,
          [this, channelID = notification.channelID] { intervalEnded(channelID); });
  gathering->interval.start(gatherInterval_);
  send(notification, 0);
}

// The newest message of the interval replaces the notification shown, and
// a new interval starts; a quiet interval ends the gathering.
void BXKNotificationCenter::intervalEnded(const QString& channelID) {
  const auto found = gatherings_.find(channelID);
  if (found == gatherings_.end()) return;
  Gathering& gathering = *found->second;
  // The app came to the front meanwhile: it shows the messages itself.
  if (!gathering.latest || applicationState_() == Qt::ApplicationActive) {
    gatherings_.erase(found);
    return;
  }
  const Notification latest = *std::exchange(gathering.latest, std::nullopt);
  gathering.interval.start(gatherInterval_);
  send(latest, gathering.shownID);
}

void BXKNotificationCenter::send(const Notification& notification, uint replacesID) {
  // The standard reads markup in the body only; a summary is always plain text.
  const QString body = bodyMarkup_ ? EscapeMarkup(notification.body) : notification.body;
  const QDBusMessage call = NotificationsCall(
      QStringLiteral("Notify"),
      {QStringLiteral("Brixo"), replacesID, QStringLiteral("brixo"), notification.summary, body,
       QStringList{kDefaultAction, QString()}, QVariantMap(), -1});
  QDBusPendingCallWatcher* const watcher = Watch(call, this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, channelID = notification.channelID](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            const QDBusPendingReply<uint> reply = *done;
            if (reply.isError()) {
              logUnavailable(reply.error().message());
              // Nothing is shown that a later message could replace.
              gatherings_.erase(channelID);
              return;
            }
            channelIDs_.insert(reply.value(), channelID);
            const auto gathering = gatherings_.find(channelID);
            if (gathering != gatherings_.end()) gathering->second->shownID = reply.value();
          });
}

std::optional<QString> BXKNotificationCenter::channelIDForNotification(uint notificationID) const {
  const auto found = channelIDs_.constFind(notificationID);
  if (found == channelIDs_.cend()) return std::nullopt;
  return *found;
}

void BXKNotificationCenter::removeAllDelivered() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  for (auto it = channelIDs_.cbegin(); it != channelIDs_.cend(); ++it) {
    bus.asyncCall(NotificationsCall(QStringLiteral("CloseNotification"), {it.key()}));
  }
  channelIDs_.clear();
  gatherings_.clear();
}

void BXKNotificationCenter::actionInvoked(uint notificationID, const QString& actionKey) {
  if (actionKey != kDefaultAction) return;
  const std::optional<QString> channelID = channelIDForNotification(notificationID);
  if (channelID && clickHandler_) clickHandler_(*channelID);
}

void BXKNotificationCenter::notificationClosed(uint notificationID, uint /*reason*/) {
  const QString channelID = channelIDs_.take(notificationID);
  const auto gathering = gatherings_.find(channelID);
  if (gathering != gatherings_.end() && gathering->second->shownID == notificationID) {
    gathering->second->shownID = 0;
  }
}

void BXKNotificationCenter::logUnavailable(const QString& why) {
  if (std::exchange(unavailableLogged_, true)) return;
  qWarning("desktop notifications are not shown: %s", qPrintable(why));
}
