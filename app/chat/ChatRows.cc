#include "app/chat/ChatRows.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <limits>
#include <set>
#include <utility>

#include "app/chat/BXKChatData.h"
#include "app/chat/ChatRowsDelegate.h"
#include "app/kit/Additions/DateAddition.h"
#include "cocoa/Chat/BXCChatManager.h"
#include "cocoa/Chat/BXCMessage.h"

namespace {

// The time bounds of every cache query of messages: none, so that a message
// of any stored time is shown.
constexpr double kForever = std::numeric_limits<double>::infinity();

// Ids of one second that count up, as the service's do, keep their order.
bool idBefore(const std::string& a, const std::string& b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// The one order of the rows, a reload's and a live row's alike: by time,
// then by id, then by the client's own id.
bool shownBefore(const BXCMessage& a, const BXCMessage& b) {
  if (a.createdAt() != b.createdAt()) return a.createdAt() < b.createdAt();
  if (a.messageID() != b.messageID()) return idBefore(a.messageID(), b.messageID());
  return idBefore(a.clientMessageID(), b.clientMessageID());
}

bool byCreation(const std::shared_ptr<BXCMessage>& a, const std::shared_ptr<BXCMessage>& b) {
  return shownBefore(*a, *b);
}

// A reload puts a day header before a row unless the row before it is of
// the same day.
bool startsDay(const BXKChatData* previous, const BXKChatData& row) {
  return !previous || !bxk::isSameDay(previous->date(), row.date());
}

// A row made for `before` serves `after` unchanged: the same kind made from
// the same parts.
bool sameContent(const BXCMessage& before, const BXCMessage& after) {
  return before.state() == after.state() && before.rowKind() == after.rowKind() &&
         before.text() == after.text() && before.createdAt() == after.createdAt() &&
         before.entityJSON() == after.entityJSON() &&
         before.attachmentJSON() == after.attachmentJSON();
}

// Number of neighbouring pairs, in the page's order, on different days.
int dayChanges(const ChatRows::Messages& page) {
  int changes = 0;
  for (size_t i = 1; i < page.size(); ++i) {
    if (!bxk::isSameDay(page[i - 1]->createdAt(), page[i]->createdAt())) ++changes;
  }
  return changes;
}

// The cache keeps no device id, and a client message id only for this
// device's own sends, within their local message id: a message read from
// `channelID` with the id and sender of a send to it is that send's copy.
bool isCacheCopyOf(const BXCMessage& cached, const std::string& channelID, const BXCMessage& sent) {
  return cached.clientID().empty() && cached.clientMessageID() == sent.clientMessageID() &&
         channelID == sent.channelID() && cached.uid() == sent.uid();
}

std::shared_ptr<BXKChatData> dayHeader(double date) {
  auto header = BXKChatData::createWithDate(date);
  header->setIsSectionHeader(true);
  return header;
}

void showStatusOf(BXKChatData& row, const BXCMessage& message) {
  if (const auto status = BXCChatRowStatusForMessageState(message.state())) row.setStatus(*status);
}

}  // namespace

ChatRows::ChatRows(ChatRowsDelegate& delegate, std::shared_ptr<BXKChatDataDelegate> rowDelegate,
                   std::chrono::milliseconds slice)
    : delegate_(delegate), rowDelegate_(std::move(rowDelegate)), slice_(slice) {
  arrivedRowsTimer_.setSingleShot(true);
  arrivedRowsTimer_.setInterval(0);
  QObject::connect(&arrivedRowsTimer_, &QTimer::timeout, &arrivedRowsTimer_,
                   [this] { showArrivedRows(); });
  retiredRowsTimer_.setSingleShot(true);
  retiredRowsTimer_.setInterval(0);
  QObject::connect(&retiredRowsTimer_, &QTimer::timeout, &retiredRowsTimer_,
                   [this] { releaseRetiredRows(); });
}

ChatRows::~ChatRows() = default;

void ChatRows::loadFromCache(const QString& channelID, int count) {
  ++cacheLoads_;
  const auto chat = BXCChatManager::sharedManager();
  messages_ =
      chat ? chat->fetchMessageFromCacheByChannelID(channelID.toStdString(), -kForever, kForever,
                                                    static_cast<uint64_t>(count), nullptr, nullptr)
           : Messages{};
  keepSendsUnderWay(channelID.toStdString());
  std::stable_sort(messages_.begin(), messages_.end(), byCreation);
  countShownIDs();
}

void ChatRows::countShownIDs() {
  shownIDs_.clear();
  for (const auto& message : messages_) shownIDs_.insert(message->messageID());
}

// A send's end finds its row by the message handed to `appendSending`: that
// message stands in for the cache's copy of it.
void ChatRows::keepSendsUnderWay(const std::string& channelID) {
  for (auto& message : messages_) {
    const auto sent = std::find_if(sending_.begin(), sending_.end(), [&](const auto& each) {
      return isCacheCopyOf(*message, channelID, *each);
    });
    if (sent != sending_.end()) message = *sent;
  }
}

void ChatRows::reopen() {
  messages_.clear();
  shownIDs_.clear();
  olderPagesEnded_ = false;
}

void ChatRows::show(Messages messages) {
  messages_ = std::move(messages);
  countShownIDs();
  rebuild();
}

void ChatRows::rebuild() {
  // The rebuild makes their rows.
  arrivedMessages_.clear();
  delegate_.rowsWillShowMessages(messages_);
  ChatDatas old = std::exchange(rows_, {});
  rows_ = rowsWithDayHeaders(messages_, reusableRows(old));
  retireRows(std::move(old));
  delegate_.rowsDidReload();
}

std::optional<int> ChatRows::rowOf(const BXKChatData& row) const {
  const auto found = std::find_if(rows_.rbegin(), rows_.rend(),
                                  [&row](const auto& each) { return each.get() == &row; });
  if (found == rows_.rend()) return std::nullopt;
  return static_cast<int>(rows_.rend() - found) - 1;
}

std::shared_ptr<BXKChatData> ChatRows::rowFor(const std::shared_ptr<BXCMessage>& message) const {
  auto row = BXKChatData::chatDataWithMesage(message, width_);
  if (!row) return nullptr;
  row->setMessage(message);
  row->setDelegate(rowDelegate_);
  row->setDate(message->createdAt());
  return row;
}

// The rows of messages still shown, by message id.
std::map<std::string, std::shared_ptr<BXKChatData>> ChatRows::reusableRows(
    const ChatDatas& rows) const {
  std::map<std::string, std::shared_ptr<BXKChatData>> reusable;
  for (const auto& row : rows) {
    const auto& message = row->message();
    if (message && !message->messageID().empty() && shownIDs_.count(message->messageID()))
      reusable.emplace(message->messageID(), row);
  }
  return reusable;
}

void ChatRows::retireRows(ChatDatas rows) {
  retiredRows_.insert(retiredRows_.end(), std::make_move_iterator(rows.begin()),
                      std::make_move_iterator(rows.end()));
  if (!retiredRows_.empty() && !retiredRowsTimer_.isActive()) retiredRowsTimer_.start();
}

void ChatRows::releaseRetiredRows() {
  if (retiredRows_.empty()) return;
  // At least one a turn, as arrivals: a slice of no time still ends.
  const auto until = std::chrono::steady_clock::now() + slice_;
  do {
    retiredRows_.pop_back();
  } while (!retiredRows_.empty() && std::chrono::steady_clock::now() < until);
  if (!retiredRows_.empty()) retiredRowsTimer_.start();
}

ChatRows::ChatDatas ChatRows::rowsWithDayHeaders(
    const Messages& messages,
    const std::map<std::string, std::shared_ptr<BXKChatData>>& reusable) const {
  ChatDatas rows;
  for (const auto& message : messages) {
    const auto found = reusable.find(message->messageID());
    std::shared_ptr<BXKChatData> row;
    if (found != reusable.end() && sameContent(*found->second->message(), *message)) {
      row = found->second;
      row->setMessage(message);
      row->setMaxWidth(width_);
    } else {
      row = rowFor(message);
    }
    if (!row) continue;
    showStatusOf(*row, *message);
    rows.push_back(std::move(row));
  }
  ChatDatas withHeaders;
  for (size_t j = 0; j < rows.size(); ++j) {
    if (startsDay(j == 0 ? nullptr : rows[j - 1].get(), *rows[j])) {
      withHeaders.push_back(dayHeader(rows[j]->date()));
    }
    withHeaders.push_back(rows[j]);
  }
  return withHeaders;
}

ChatRows::Messages ChatRows::unseen(const Messages& page) {
  Messages fresh;
  for (const auto& message : page) {
    if (shownIDs_.count(message->messageID()) > 0) continue;
    shownIDs_.insert(message->messageID());
    fresh.push_back(message);
  }
  return fresh;
}

void ChatRows::mergeOlderPage(const Messages& received) {
  const Messages page = unseen(received);
  if (page.empty()) {
    if (!received.empty()) olderPagesEnded_ = true;
    return;
  }
  delegate_.rowsWillAddOlderPage();
  Messages older = page;
  std::stable_sort(older.begin(), older.end(), byCreation);
  if (!messages_.empty() && !shownBefore(*messages_.front(), *older.back())) {
    insertOlderMessages(older);
    return;
  }
  // A page that reaches into the window: the window again, in order.
  messages_.insert(messages_.end(), page.begin(), page.end());
  std::stable_sort(messages_.begin(), messages_.end(), byCreation);
  rebuild();
  delegate_.rowsDidMergeOlderPage(static_cast<int>(page.size()) + 1 + dayChanges(page));
}

void ChatRows::insertOlderMessages(const Messages& older) {
  delegate_.rowsWillShowMessages(older);
  ChatDatas rows = rowsWithDayHeaders(older, {});
  messages_.insert(messages_.begin(), older.begin(), older.end());
  // The day the window began with keeps one header: the page's, when the
  // page ends on that day.
  const bool sameFirstDay = !rows.empty() && rows_.size() > 1 && rows_.front()->isSectionHeader() &&
                            bxk::isSameDay(rows.back()->date(), rows_[1]->date());
  if (sameFirstDay) rows_.erase(rows_.begin());
  rows_.insert(rows_.begin(), rows.begin(), rows.end());
  delegate_.rowsDidInsertAbove(static_cast<int>(rows.size()), sameFirstDay);
}

void ChatRows::append(const std::shared_ptr<BXCMessage>& message) {
  // The cache keeps one message per id, the last that came: so does the pane.
  if (const auto shown = shownWithID(message->messageID())) {
    replaceMessage(shown, message);
    return;
  }
  messages_.insert(std::upper_bound(messages_.begin(), messages_.end(), message, byCreation),
                   message);
  shownIDs_.insert(message->messageID());
  arrivedMessages_.push_back(message);
  if (!arrivedRowsTimer_.isActive()) arrivedRowsTimer_.start();
}

// Arrivals reach the table together, a loop turn's worth of rows at a time:
// each insertion lays the rows out again, and a burst brings thousands.
void ChatRows::showArrivedRows() {
  const auto until = std::chrono::steady_clock::now() + slice_;
  size_t made = 0;
  int added = 0;
  for (; made < arrivedMessages_.size(); ++made) {
    if (made > 0 && (made == kArrivalsPerTurn || std::chrono::steady_clock::now() >= until)) break;
    const std::shared_ptr<BXCMessage>& message = arrivedMessages_[made];
    auto row = rowFor(message);
    // Left out as a rebuild leaves it out, with no day header of its own.
    if (!row) continue;
    showStatusOf(*row, *message);
    // Measured here, so the slice's time holds the measuring too.
    row->contentHeight();
    if (goesLast(*message)) {
      added += placeRow(std::move(row)).second;
      continue;
    }
    // A row among the others: the table learns first of the rows before it.
    if (added > 0) delegate_.rowsDidAppend(std::exchange(added, 0));
    const auto [at, count] = placeRow(std::move(row));
    delegate_.rowsDidInsert(static_cast<int>(at), count);
  }
  arrivedMessages_.erase(arrivedMessages_.begin(),
                         arrivedMessages_.begin() + static_cast<std::ptrdiff_t>(made));
  if (!arrivedMessages_.empty()) arrivedRowsTimer_.start();
  if (added > 0) delegate_.rowsDidAppend(added);
}

bool ChatRows::goesLast(const BXCMessage& message) const {
  const auto last = std::find_if(rows_.rbegin(), rows_.rend(),
                                 [](const auto& each) { return !each->isSectionHeader(); });
  return last == rows_.rend() || !shownBefore(message, *(*last)->message());
}

// Where a reload would show `row`: after the rows shown before it, under the
// day headers a reload would make.
std::pair<size_t, int> ChatRows::placeRow(std::shared_ptr<BXKChatData> row) {
  size_t next = rows_.size();
  std::optional<size_t> previous;
  for (size_t i = rows_.size(); i-- > 0;) {
    if (rows_[i]->isSectionHeader()) continue;
    if (!shownBefore(*row->message(), *rows_[i]->message())) {
      previous = i;
      break;
    }
    next = i;
  }
  const size_t slot = previous ? *previous + 1 : 0;
  // Between the two there is at most the day header of the next row.
  const bool nextHasHeader = slot < next;
  const bool nextStartsDay = next < rows_.size() && startsDay(row.get(), *rows_[next]);
  if (nextHasHeader && !nextStartsDay) {
    // The next row's day begins with this row now.
    rows_[slot]->setDate(row->date());
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(slot) + 1, std::move(row));
    return {slot + 1, 1};
  }
  ChatDatas block;
  if (startsDay(previous ? rows_[*previous].get() : nullptr, *row)) {
    block.push_back(dayHeader(row->date()));
  }
  // Days that repeat (clocks put back over midnight) can part a day's rows.
  if (nextStartsDay && !nextHasHeader) {
    block.push_back(std::move(row));
    block.push_back(dayHeader(rows_[next]->date()));
  } else {
    block.push_back(std::move(row));
  }
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(slot), block.begin(), block.end());
  return {slot, static_cast<int>(block.size())};
}

void ChatRows::appendSending(const std::shared_ptr<BXCMessage>& message) {
  sending_.push_back(message);
  append(message);
}

std::shared_ptr<BXCMessage> ChatRows::takeSending(
    const std::function<bool(const BXCMessage& sent)>& matches) {
  const auto found = std::find_if(sending_.begin(), sending_.end(),
                                  [&matches](const auto& sent) { return matches(*sent); });
  if (found == sending_.end()) return nullptr;
  std::shared_ptr<BXCMessage> sent = *found;
  sending_.erase(found);
  return sent;
}

// A send nobody waits for any more: one of this run that failed, or one
// read from the cache by its local id (failed, or still sending from an
// earlier run).
std::shared_ptr<BXCMessage> ChatRows::storedSend(const BXCMessage& echo) const {
  const std::string localID = "local_" + echo.clientMessageID();
  const auto found = std::find_if(messages_.begin(), messages_.end(), [&](const auto& message) {
    const bool failedHere = message->messageID().empty() &&
                            message->clientMessageID() == echo.clientMessageID() &&
                            message->uid() == echo.uid() && message->clientID() == echo.clientID();
    return message->channelID() == echo.channelID() &&
           (message->messageID() == localID || failedHere);
  });
  return found == messages_.end() ? nullptr : *found;
}

std::optional<size_t> ChatRows::sentRow(const std::shared_ptr<BXCMessage>& sent) const {
  for (size_t i = rows_.size(); i-- > 0;) {
    if (rows_[i]->message() == sent) return i;
  }
  return std::nullopt;
}

// A send ended with the server's copy: it takes the sent message's place
// wherever it is, shown or still to be shown. Client message ids are only
// unique per device, and other members' messages carry theirs too.
void ChatRows::sendDidSucceed(const std::shared_ptr<BXCMessage>& echo) {
  if (!echo || echo->clientMessageID().empty()) return;
  std::shared_ptr<BXCMessage> sent = takeSending([&echo](const BXCMessage& message) {
    return message.clientMessageID() == echo->clientMessageID() &&
           message.channelID() == echo->channelID() && message.uid() == echo->uid() &&
           message.clientID() == echo->clientID();
  });
  if (!sent) sent = storedSend(*echo);
  if (!sent) return;
  const auto shown = shownWithID(echo->messageID());
  if (!shown) return replaceMessage(sent, echo);
  // The copy came already as a message of its own: one row stays.
  dropMessage(sent);
  replaceMessage(shown, echo);
}

void ChatRows::dropMessage(const std::shared_ptr<BXCMessage>& message) {
  messages_.erase(std::remove(messages_.begin(), messages_.end(), message), messages_.end());
  arrivedMessages_.erase(std::remove(arrivedMessages_.begin(), arrivedMessages_.end(), message),
                         arrivedMessages_.end());
  const auto counted = shownIDs_.find(message->messageID());
  if (counted != shownIDs_.end()) shownIDs_.erase(counted);
  if (sentRow(message)) rebuild();
}

std::shared_ptr<BXCMessage> ChatRows::shownWithID(const std::string& messageID) const {
  // A message with no id is kept under an id of its own making.
  if (messageID.empty() || shownIDs_.count(messageID) == 0) return nullptr;
  const auto found = std::find_if(messages_.rbegin(), messages_.rend(),
                                  [&](const auto& each) { return each->messageID() == messageID; });
  return found == messages_.rend() ? nullptr : *found;
}

void ChatRows::replaceMessage(const std::shared_ptr<BXCMessage>& old,
                              const std::shared_ptr<BXCMessage>& replacement) {
  const auto shown = std::find(messages_.begin(), messages_.end(), old);
  if (shown == messages_.end()) return;
  messages_.erase(shown);
  messages_.insert(std::upper_bound(messages_.begin(), messages_.end(), replacement, byCreation),
                   replacement);
  const auto counted = shownIDs_.find(old->messageID());
  if (counted != shownIDs_.end()) shownIDs_.erase(counted);
  shownIDs_.insert(replacement->messageID());
  const auto pending = std::find(arrivedMessages_.begin(), arrivedMessages_.end(), old);
  if (pending != arrivedMessages_.end()) {
    // Its row is still to be made: made of the replacement, in its place.
    arrivedMessages_.erase(pending);
    arrivedMessages_.push_back(replacement);
    return;
  }
  const std::optional<size_t> index = sentRow(old);
  auto row = rowFor(replacement);
  // The new time or id can move the row, or start another day, and a kind
  // without a row can become one with: the rows as a reload makes them.
  if (!index || !row || !keepsPlace(*index, *row)) {
    if (index || row) rebuild();
    return;
  }
  showStatusOf(*row, *replacement);
  if (*index > 0 && rows_[*index - 1]->isSectionHeader()) rows_[*index - 1]->setDate(row->date());
  retireRows({std::exchange(rows_[*index], std::move(row))});
  delegate_.rowDidChange(static_cast<int>(*index));
}

bool ChatRows::keepsPlace(size_t index, const BXKChatData& row) const {
  const auto messageRow = [this](size_t i) { return !rows_[i]->isSectionHeader(); };
  const BXKChatData* previous = nullptr;
  for (size_t i = index; i-- > 0 && !previous;) {
    if (messageRow(i)) previous = rows_[i].get();
  }
  const BXKChatData* next = nullptr;
  for (size_t i = index + 1; i < rows_.size() && !next; ++i) {
    if (messageRow(i)) next = rows_[i].get();
  }
  const BXKChatData& sent = *rows_[index];
  return (!previous || !shownBefore(*row.message(), *previous->message())) &&
         (!next || !shownBefore(*next->message(), *row.message())) &&
         startsDay(previous, row) == startsDay(previous, sent) &&
         (!next || startsDay(&row, *next) == startsDay(&sent, *next));
}

void ChatRows::sendDidFail(const std::string& clientMessageID) {
  if (clientMessageID.empty()) return;
  const std::shared_ptr<BXCMessage> sent =
      takeSending([&clientMessageID](const BXCMessage& message) {
        return message.clientMessageID() == clientMessageID;
      });
  if (!sent) return;
  if (const std::optional<size_t> index = sentRow(sent)) {
    rows_[*index]->setStatus(BXCChatRowStatusFailed);
  }
}

void ChatRows::heldSendDidFail(const std::shared_ptr<BXCMessage>& failed) {
  if (const auto shown = shownWithID(failed->messageID())) replaceMessage(shown, failed);
}
