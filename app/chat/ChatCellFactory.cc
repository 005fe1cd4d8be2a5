/*
 * Builds message table rows: a day header for section data, otherwise a text cell whose name, time
 * and avatar come from the message's sender. Senders are held in one shared state object, which
 * reads the managers' caches on first use and keeps misses as null, so later rows do not read
 * again. A miss is put to the service, and an answer that names the sender fills the same map
 * before the reload callback runs, so the rows made then find it. Loader and service callbacks
 * hold that state weakly and leave it alone once the factory is gone.
 */
#include "app/chat/ChatCellFactory.h"

#include <QDateTime>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "app/channels/AvatarInitials.h"
#include "app/chat/BXKAttributedLabel.h"
#include "app/chat/BXKChatData.h"
#include "app/chat/ChatDateCellView.h"
#include "app/chat/ChatTextCellView.h"
#include "app/kit/Additions/DateAddition.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/AppLog.h"
#include "app/kit/BXKUtils.h"
#include "app/kit/BXKWebImageManager.h"
#include "app/kit/TeamNames.h"
#include "cocoa/BXCService.h"
#include "cocoa/BXCServiceManager.h"
#include "cocoa/BXCUser.h"
#include "cocoa/BXCUserManager.h"
#include "cocoa/Chat/BXCMessage.h"
#include "ui_ChatDateCellView.h"
#include "ui_ChatTextCellView.h"

namespace {

// Logical side of the avatar: at a screen scale of 2 the picture is requested at 70 by 70 pixels.
constexpr double kAvatarSide = 35;

void showSenderLine(ChatTextCellView& cell, const std::string& sender, const QString& tip,
                    double createdAt) {
  if (!cell.nameLabel()) return;
  cell.nameLabel()->setToolTip(tip);
  cell.showSenderLine(bxk::toQString(sender),
                      bxk::hourMinFormatter().stringFromDate(bxk::dateTimeFromSeconds(createdAt)));
}

}  // namespace

// Senders read so far (null: not in the cache) and the questions asked of
// the service, shared with the answers still to come.
struct ChatCellFactory::Senders {
  using Clock = std::chrono::steady_clock;
  // No entry means never asked or already answered; an open one waits for its answer, and failedAt
  // counts only once open is false.
  struct Question {
    bool open = true;
    Clock::time_point failedAt;
  };

  ReloadTable reloadTable;
  std::chrono::milliseconds retryInterval = kSenderRetryInterval;
  std::map<std::string, std::shared_ptr<BXCUser>> users;
  std::map<std::string, std::shared_ptr<BXCService>> services;
  // By "u:" or "s:" and the id.
  std::map<std::string, Question> questions;
  // Avatars by address at the size drawn, while the pane lives: rows come
  // and go as they scroll, and each would otherwise ask the loader again.
  std::map<QString, QPixmap> avatars;

  std::shared_ptr<BXCUser> user(const std::string& uid) {
    // Only an unknown id adds an entry, so the cache is read once per id. A miss, or a manager
    // that was not there, stays null until lookUpSenders or an answer replaces it.
    const auto [entry, added] = users.try_emplace(uid);
    const auto manager = BXCUserManager::defaultManager();
    if (added && manager) entry->second = manager->fetchUserFromCacheByUID(uid);
    return entry->second;
  }
  std::shared_ptr<BXCService> service(const std::string& id) {
    const auto [entry, added] = services.try_emplace(id);
    const auto manager = BXCServiceManager::defaultManager();
    if (added && manager) entry->second = manager->fetchServiceFromCacheByServiceID(id);
    return entry->second;
  }
  // True when `key` may be asked now; it then counts as asked.
  bool mayAsk(const std::string& key) {
    const auto [entry, added] = questions.try_emplace(key);
    if (added) return true;
    Question& question = entry->second;
    // With an interval of 60000 ms, a failure at second 10 refuses a row made at second 50 and
    // lets one made at second 70 ask.
    if (question.open || Clock::now() - question.failedAt < retryInterval) return false;
    question.open = true;
    return true;
  }
  void failed(const std::string& key) {
    questions[key] = {false, Clock::now()};
    qCInfo(appLog, "sender %s not found: asked again after %lld ms", key.c_str(),
           static_cast<long long>(retryInterval.count()));
  }

  static void showAvatar(const std::shared_ptr<Senders>& senders, QLabel* avatarView,
                         const std::optional<std::string>& address) {
    if (!address || !avatarView) return;
    const QUrl url(QString::fromStdString(*address), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) return;
    const QString key = url.toString(QUrl::FullyEncoded);
    if (const auto known = senders->avatars.find(key); known != senders->avatars.end()) {
      avatarView->setPixmap(known->second);
      return;
    }
    // The cell may show another row by then; the picture goes to it anyway.
    const QSize drawn = QSizeF(kAvatarSide, kAvatarSide).toSize() * BXKUtils::screenScale();
    BXKWebImageManager::sharedManager().downloadImageWithURL(
        url, drawn,
        [avatar = QPointer<QLabel>(avatarView), weak = std::weak_ptr<Senders>(senders),
         key](const QImage& image) {
          // A failed load is not remembered, so the next row with this address asks the loader
          // again.
          if (image.isNull()) return;
          const QPixmap pixmap = QPixmap::fromImage(image);
          // Kept even when the label is gone, so a row made later shows it without a load.
          if (const auto alive = weak.lock()) alive->avatars[key] = pixmap;
          if (avatar) avatar->setPixmap(pixmap);
        });
  }
};

ChatCellFactory::ChatCellFactory(ReloadTable reloadTable) : senders_(std::make_shared<Senders>()) {
  senders_->reloadTable = std::move(reloadTable);
}

void ChatCellFactory::setSenderRetryInterval(std::chrono::milliseconds interval) {
  // Only the time of a failure is stored, so a new interval also applies to failures already
  // recorded.
  senders_->retryInterval = interval;
}

void ChatCellFactory::lookUpSenders(const std::vector<std::shared_ptr<BXCMessage>>& messages) {
  std::set<std::string> users;
  std::set<std::string> services;
  for (const auto& message : messages) {
    if (!message) continue;
    (message->fromType() == BXCMessageFromTypeUser ? users : services).insert(message->uid());
  }
  for (const std::string& uid : users) {
    // The cache is read only for ids without an entry, so the old one has to go first. The
    // questions stay as they are: a sender still missing is not asked for early.
    senders_->users.erase(uid);
    senders_->user(uid);
  }
  for (const std::string& id : services) {
    senders_->services.erase(id);
    senders_->service(id);
  }
}

ChatCellFactory::~ChatCellFactory() = default;

std::unique_ptr<ChatTextCellView> ChatCellFactory::makeTextCell() {
  auto cell = std::make_unique<ChatTextCellView>();
  // The form only holds pointers: setupUi makes the widgets children of the cell, which owns them
  // after the form is gone.
  Ui::chat_cell_view form;
  form.setupUi(cell.get());
  cell->setNameLabel(form.nameLabel);
  cell->setTimeLabel(form.timeLabel);
  cell->setAvatarImageView(form.avatarImageView);
  return cell;
}

std::unique_ptr<ChatDateCellView> ChatCellFactory::makeDateCell() {
  auto cell = std::make_unique<ChatDateCellView>();
  Ui::chat_date_cell_view form;
  form.setupUi(cell.get());
  cell->setDateLabel(form.dateLabel);
  cell->setSplitLine(form._splitLine);
  return cell;
}

std::unique_ptr<BXKTableRowView> ChatCellFactory::chatCellWithChatData(
    const std::shared_ptr<BXKChatData>& chatData) {
  if (!chatData) return nullptr;
  if (chatData->isSectionHeader()) {
    auto cell = makeDateCell();
    cell->setDate(chatData->date());
    return cell;
  }
  auto cell = makeTextCell();
  if (chatData->message()) showSender(*cell, *chatData->message());
  cell->setChatData(chatData);
  return cell;
}

void ChatCellFactory::showSender(ChatTextCellView& cell, const BXCMessage& message) {
  const std::string uid = message.uid();
  if (message.fromType() == BXCMessageFromTypeUser) {
    if (const auto user = senders_->user(uid)) {
      showSenderLine(cell, user->displayName(), bxk::shownNameTip(*user), message.createdAt());
      // Until the picture comes, and for good without one.
      if (cell.avatarImageView()) {
        cell.avatarImageView()->setPixmap(AvatarInitials::picture(
            *user, QSizeF(kAvatarSide, kAvatarSide).toSize(), BXKUtils::screenScale()));
      }
      // Must follow the initials: a picture already in memory is set during this call, and the
      // initials would otherwise cover it.
      Senders::showAvatar(
          senders_, cell.avatarImageView(),
          user->headerURLWithViewSize({kAvatarSide, kAvatarSide}, BXKUtils::screenScale()));
    } else {
      askForSender(message);
    }
    return;
  }
  if (const auto service = senders_->service(uid)) {
    showSenderLine(cell, service->displayName(), bxk::shownNameTip(service->displayName()),
                   message.createdAt());
    Senders::showAvatar(senders_, cell.avatarImageView(), service->headerURL());
  } else {
    askForSender(message);
  }
}

namespace {

// A member read late enters the names index before its rows draw, so that
// its first row is marked when its name is like another's.
void showWithTheTeamsNames(const BXCUser& user, std::function<void()> show) {
  TeamNames::arrive(user, std::move(show));
}

// Services do not go through the names index, so the reload follows at once; the overload lets
// keepAnswer serve both kinds of sender.
void showWithTheTeamsNames(const BXCService&, const std::function<void()>& show) { show(); }

// What an answer about sender `id` does: keeps the sender in `known` and
// reloads the table, or counts a failure when the answer names nobody.
template <typename Senders, typename Sender>
std::function<void(std::shared_ptr<Sender>)> keepAnswer(
    std::weak_ptr<Senders> weak, std::string key, std::string id,
    std::map<std::string, std::shared_ptr<Sender>> Senders::*known) {
  // The state's type is a deduced template parameter because the struct is private to
  // ChatCellFactory and cannot be named here.
  return [weak, key, id, known](const std::shared_ptr<Sender>& found) {
    const auto senders = weak.lock();
    if (!senders) return;
    if (!found) return senders->failed(key);
    // With the entry gone, the sender may be asked for at once if a later cache read misses it.
    senders->questions.erase(key);
    (senders.get()->*known)[id] = found;
    // The reload may be run later by the names index, so it takes only the weak pointer and checks
    // it again.
    showWithTheTeamsNames(*found, [weak] {
      if (const auto alive = weak.lock()) alive->reloadTable();
    });
  };
}

}  // namespace

void ChatCellFactory::askForSender(const BXCMessage& message) {
  const std::string uid = message.uid();
  const bool isUser = message.fromType() == BXCMessageFromTypeUser;
  // The prefix keeps a user and a service with the same id apart: "u:7" and "s:7" are two
  // questions.
  const std::string key = (isUser ? "u:" : "s:") + uid;
  const auto users = BXCUserManager::defaultManager();
  const auto services = BXCServiceManager::defaultManager();
  // The manager is checked first because mayAsk marks the question open, and with nobody to ask,
  // no answer would ever close it.
  if ((isUser ? !users : !services) || !senders_->mayAsk(key)) return;
  const std::weak_ptr<Senders> weak = senders_;
  const auto failed = [weak, key](const BXCError&) {
    if (const auto senders = weak.lock()) senders->failed(key);
  };
  if (isUser) {
    users->getUserByUID(uid, keepAnswer(weak, key, uid, &Senders::users), failed);
  } else {
    services->getServiceByServiceID(uid, keepAnswer(weak, key, uid, &Senders::services), failed);
  }
}
