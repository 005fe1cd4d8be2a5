#include "app/sessions/SessionItem.h"

#include <QDebug>
#include <algorithm>

#include "app/kit/Additions/StringAddition.h"
#include "app/kit/AppLog.h"
#include "cocoa/BXCChannel.h"
#include "cocoa/BXCIM.h"
#include "cocoa/BXCTypes.h"
#include "cocoa/BXCUser.h"
#include "cocoa/Chat/BXCChatManager.h"

namespace {

using Item = SessionItem::Item;

template <typename T>
std::vector<Item> asItems(const std::vector<std::shared_ptr<T>>& list) {
  return {list.begin(), list.end()};
}

const std::shared_ptr<BXCChannel>* channelOf(const Item& item) {
  return std::get_if<std::shared_ptr<BXCChannel>>(&item);
}

const std::shared_ptr<BXCIM>* IMOf(const Item& item) {
  return std::get_if<std::shared_ptr<BXCIM>>(&item);
}

// The conversation id of a channel or direct message; none for a text.
std::optional<std::string> idOf(const Item& item) {
  if (const auto* channel = channelOf(item)) return (*channel)->channelID();
  if (const auto* im = IMOf(item)) return (*im)->IMID();
  return std::nullopt;
}

// None without a chat front, so the list still draws before sign-in.
uint64_t countFor(const Item& item, uint64_t (BXCChatManager::*count)(const std::string&) const) {
  const std::optional<std::string> id = idOf(item);
  const std::shared_ptr<BXCChatManager> chat = BXCChatManager::sharedManager();
  if (!id || !chat) return 0;
  return ((*chat).*count)(*id);
}

}  // namespace

SessionItem::SessionItem()
    : kSearch_(QStringLiteral("Search")),
      //: STARRED
      kStarredTitle_(qtTrId("S_SESSION_STARRED")),
      //: CHANNELS
      kChannelTitle_(qtTrId("S_SESSION_CHANNEL")),
      //: DIRECT MESSAGES
      kIMTitle_(qtTrId("S_SESSION_IM")),
      //: PRIVATE GROUPS
      kGroupTitle_(qtTrId("S_SESSION_GROUP")) {}

SessionItem::SessionItem(std::vector<Item> starreds, Channels channels, IMs IMs, Channels groups)
    : SessionItem() {
  starreds_ = std::move(starreds);
  channels_ = std::move(channels);
  IMs_ = std::move(IMs);
  groups_ = std::move(groups);
  rebuildRows();
}

void SessionItem::rebuildRows() {
  defaultTitles_ = {kSearch_};
  selectedChannelRows_ = {ConversationRef{}};
  const auto addSection = [this](const QString& title, const std::vector<Item>& items) {
    if (items.empty()) return;
    defaultTitles_.append(title);
    selectedChannelRows_.push_back(ConversationRef{});
    for (const Item& item : items) selectedChannelRows_.push_back(refOf(item));
  };
  addSection(kStarredTitle_, starreds_);
  addSection(kChannelTitle_, asItems(channels_));
  addSection(kIMTitle_, asItems(IMs_));
  addSection(kGroupTitle_, asItems(groups_));
}

std::vector<Item> SessionItem::childrenForItem(const std::optional<Item>& item) const {
  if (!item) return {defaultTitles_.begin(), defaultTitles_.end()};
  const QString* const title = std::get_if<QString>(&*item);
  if (!title) return {};
  if (*title == kStarredTitle_) return starreds_;
  if (*title == kChannelTitle_) return asItems(channels_);
  if (*title == kIMTitle_) return asItems(IMs_);
  if (*title == kGroupTitle_) return asItems(groups_);
  return {};
}

bool SessionItem::isSearchItem(const Item& item) const {
  const QString* const title = std::get_if<QString>(&item);
  return title && *title == kSearch_;
}

bool SessionItem::containsTitleItem(const Item& item) const {
  return std::holds_alternative<QString>(item);
}

bool SessionItem::containsChannelItem(const Item& item) const {
  const auto* const channel = channelOf(item);
  return channel && (*channel)->isPublicChannel();
}

bool SessionItem::containsIMItem(const Item& item) const { return IMOf(item) != nullptr; }

bool SessionItem::containsGroupItem(const Item& item) const {
  const auto* const channel = channelOf(item);
  return channel && !(*channel)->isPublicChannel();
}

std::optional<QUrl> SessionItem::avatarURLForIMItem(const Item& item, double width, double height,
                                                    double scale) const {
  for (const std::shared_ptr<BXCUser>& user : usersOfIM(item)) {
    const std::optional<std::string> address = user->headerURLWithViewSize({width, height}, scale);
    if (!address) continue;
    const QUrl url(QString::fromStdString(*address), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
  }
  return std::nullopt;
}

BXCStatusType SessionItem::statusForIMItem(const Item& item) const {
  const auto users = usersOfIM(item);
  return users.empty() ? BXCStatusTypeOffline : users.front()->status();
}

uint64_t SessionItem::numUnreadForItem(const Item& item) const {
  return countFor(item, &BXCChatManager::numUnreadInChannelFromCache);
}

uint64_t SessionItem::numAllUnreadForItem(const Item& item) const {
  return countFor(item, &BXCChatManager::numAllUnreadInChannelFromCache);
}

ConversationRef SessionItem::channelForRow(int row) const {
  if (row < 0 || row >= static_cast<int>(selectedChannelRows_.size())) {
    qCDebug(appLog, "Unknown message");
    return {};
  }
  return selectedChannelRows_[row];
}

// The table holds the sections' items in outline order, so the first match
// is the starred row of an id that stands in two lists.
int SessionItem::rowForChannelID(const QString& channelID) const {
  const auto found = std::find_if(selectedChannelRows_.begin(), selectedChannelRows_.end(),
                                  [&](const ConversationRef& ref) {
                                    return ref.type != BXCChannelTypeNone && ref.id == channelID;
                                  });
  if (found == selectedChannelRows_.end()) return -1;
  return static_cast<int>(found - selectedChannelRows_.begin());
}

int SessionItem::firstUnreadRow() const {
  const std::shared_ptr<BXCChatManager> chat = BXCChatManager::sharedManager();
  const std::optional<std::string> cid = chat ? chat->cidForUnreadMessage() : std::nullopt;
  if (!cid || bxk::isBlank(QString::fromStdString(*cid))) return -1;
  return rowForChannelID(QString::fromStdString(*cid));
}

int SessionItem::rowForUserIDInIM(const QString& userID) const {
  std::vector<Item> candidates = asItems(IMs_);
  candidates.insert(candidates.end(), starreds_.begin(), starreds_.end());
  for (const Item& item : candidates) {
    const auto* const im = IMOf(item);
    if (!im) continue;
    const std::shared_ptr<BXCUser> user = (*im)->user();
    if (user && QString::fromStdString(user->userID()) == userID) {
      return rowForChannelID(QString::fromStdString((*im)->IMID()));
    }
  }
  return -1;
}

void SessionItem::setStatusOfUser(const QString& userID, BXCStatusType status) {
  std::vector<Item> candidates = asItems(IMs_);
  candidates.insert(candidates.end(), starreds_.begin(), starreds_.end());
  for (const Item& item : candidates) {
    const auto* const im = IMOf(item);
    const std::shared_ptr<BXCUser> user = im ? (*im)->user() : nullptr;
    if (user && QString::fromStdString(user->userID()) == userID) user->setStatus(status);
  }
}

void SessionItem::filter(const QString& text) {
  if (bxk::isBlank(text)) return;
  const QString lowered = text.toLower();
  const auto matches = [&](const Item& item) {
    const std::optional<QString> name = nameOf(item);
    return name && name->toLower().contains(lowered);
  };
  const auto keep = [&](auto& list) {
    std::erase_if(list, [&](const auto& entry) { return !matches(Item(entry)); });
  };
  keep(starreds_);
  keep(channels_);
  keep(IMs_);
  keep(groups_);
  rebuildRows();
}

ConversationRef SessionItem::refOf(const Item& item) {
  if (const auto* channel = channelOf(item)) {
    return {BXCChannelTypeChannel, QString::fromStdString((*channel)->channelID())};
  }
  if (const auto* im = IMOf(item)) return {BXCChannelTypeIM, QString::fromStdString((*im)->IMID())};
  return {};
}

// A direct message without a cached user has no name and never matches.
std::optional<QString> SessionItem::nameOf(const Item& item) {
  if (const auto* channel = channelOf(item)) return QString::fromStdString((*channel)->name());
  const auto* const im = IMOf(item);
  const std::shared_ptr<BXCUser> user = im ? (*im)->user() : nullptr;
  if (!user) return std::nullopt;
  return QString::fromStdString(user->displayName());
}

// The cached users of the direct messages that share the item's id: the
// plain list first, then the starred one.
std::vector<std::shared_ptr<BXCUser>> SessionItem::usersOfIM(const Item& item) const {
  const auto* const wanted = IMOf(item);
  if (!wanted) return {};
  const std::string id = (*wanted)->IMID();
  std::vector<Item> candidates = asItems(IMs_);
  candidates.insert(candidates.end(), starreds_.begin(), starreds_.end());
  std::vector<std::shared_ptr<BXCUser>> users;
  for (const Item& candidate : candidates) {
    const auto* const im = IMOf(candidate);
    if (!im || (*im)->IMID() != id) continue;
    if (std::shared_ptr<BXCUser> user = (*im)->user()) users.push_back(std::move(user));
  }
  return users;
}
