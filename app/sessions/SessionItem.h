#ifndef BRIXO_APP_SESSIONS_SESSION_ITEM_H_
#define BRIXO_APP_SESSIONS_SESSION_ITEM_H_

#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "app/sessions/ConversationRef.h"
#include "cocoa/BXCUser.h"

class BXCChannel;
class BXCIM;
class BXCUser;

// The conversation list's model: four sections as one flat row table, with
// lookups both ways and a name filter. Row 0 is the search row; each
// non-empty section adds its title row and then its items. Counts are read
// from the framework on every call; presence and avatars from the users the
// direct messages bring (BXCIM::user). Main thread.
class SessionItem {
 public:
  // A title text (the search row's included), a channel or group, or a
  // direct message.
  using Item = std::variant<QString, std::shared_ptr<BXCChannel>, std::shared_ptr<BXCIM>>;
  using Channels = std::vector<std::shared_ptr<BXCChannel>>;
  using IMs = std::vector<std::shared_ptr<BXCIM>>;

  // An empty model: no root items and no rows, not even the search row.
  SessionItem();
  // `starreds` holds channels and direct messages only.
  SessionItem(std::vector<Item> starreds, Channels channels, IMs IMs, Channels groups);

  const QString& kSearch() const { return kSearch_; }
  const QString& kStarredTitle() const { return kStarredTitle_; }
  const QString& kChannelTitle() const { return kChannelTitle_; }
  const QString& kIMTitle() const { return kIMTitle_; }
  const QString& kGroupTitle() const { return kGroupTitle_; }

  void rebuildRows();
  // None gives the root items, a section title its items; anything else none.
  std::vector<Item> childrenForItem(const std::optional<Item>& item) const;
  bool isSearchItem(const Item& item) const;
  bool containsTitleItem(const Item& item) const;
  bool containsChannelItem(const Item& item) const;
  bool containsIMItem(const Item& item) const;
  bool containsGroupItem(const Item& item) const;
  // Only for direct messages with a cached user; none otherwise.
  std::optional<QUrl> avatarURLForIMItem(const Item& item, double width, double height,
                                         double scale) const;
  // 0 (offline) unless a direct message with a cached user.
  BXCStatusType statusForIMItem(const Item& item) const;
  uint64_t numUnreadForItem(const Item& item) const;
  uint64_t numAllUnreadForItem(const Item& item) const;

  // (0, "") for the search row, titles and rows outside the table.
  ConversationRef channelForRow(int row) const;
  int rowForChannelID(const QString& channelID) const;
  int firstUnreadRow() const;
  int rowForUserIDInIM(const QString& userID) const;
  // The users the direct messages keep take a new presence, for the rows
  // drawn later.
  void setStatusOfUser(const QString& userID, BXCStatusType status);
  static int firstRow() { return 2; }
  // Keeps the items whose name holds `text`, ignoring case; a blank text
  // changes nothing.
  void filter(const QString& text);

  const QStringList& rootItems() const { return defaultTitles_; }
  const std::vector<ConversationRef>& rows() const { return selectedChannelRows_; }

 private:
  static ConversationRef refOf(const Item& item);
  static std::optional<QString> nameOf(const Item& item);
  std::vector<std::shared_ptr<BXCUser>> usersOfIM(const Item& item) const;

  QString kSearch_;
  QString kStarredTitle_;
  QString kChannelTitle_;
  QString kIMTitle_;
  QString kGroupTitle_;
  std::vector<Item> starreds_;
  Channels channels_;
  IMs IMs_;
  Channels groups_;
  QStringList defaultTitles_;
  std::vector<ConversationRef> selectedChannelRows_;
};

#endif  // BRIXO_APP_SESSIONS_SESSION_ITEM_H_
