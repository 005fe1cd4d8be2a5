#ifndef BRIXO_APP_CHAT_CHAT_ROWS_H_
#define BRIXO_APP_CHAT_CHAT_ROWS_H_

#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class BXCMessage;
class BXKChatData;
class BXKChatDataDelegate;
class ChatRowsDelegate;

// The open conversation's rows, without a view: the newest messages from the
// cache with a day header before each day's first, older pages above, live
// arrivals and the user's own sends put where a reload would show them, and
// the rows of messages still being sent updated when the send ends. Rows of
// unchanged messages are reused by message id; rows let go are freed in
// slices.
class ChatRows {
 public:
  using Messages = std::vector<std::shared_ptr<BXCMessage>>;
  using ChatDatas = std::vector<std::shared_ptr<BXKChatData>>;

  // How long one loop turn makes arrived rows or frees retired ones.
  static constexpr std::chrono::milliseconds kRowsSlice{8};
  // The most arrivals one loop turn shows: the table makes a widget for each
  // that comes into view after the slice, outside its time.
  static constexpr size_t kArrivalsPerTurn = 10;

  // Tells `delegate` of every change; the rows relay to `rowDelegate`.
  ChatRows(ChatRowsDelegate& delegate, std::shared_ptr<BXKChatDataDelegate> rowDelegate,
           std::chrono::milliseconds slice = kRowsSlice);
  ~ChatRows();
  ChatRows(const ChatRows&) = delete;
  ChatRows& operator=(const ChatRows&) = delete;

  // The newest `count` cached messages of `channelID`; `rebuild` makes
  // their rows.
  void loadFromCache(const QString& channelID, int count);
  // Forgets the rows' messages and lets older pages be asked for again.
  void reopen();
  // Rows for `messages`, oldest first.
  void show(Messages messages);
  // Rows for the messages there, reused where unchanged, measured at `width`.
  void rebuild();
  void setWidth(int width) { width_ = width; }
  int width() const { return width_; }

  // An older page that brought nothing new ends the paging until reopened:
  // a server repeating itself would otherwise be asked again at every pull.
  bool olderPagesEnded() const { return olderPagesEnded_; }
  void mergeOlderPage(const Messages& received);

  // A message arrived: its row comes in a later slice, in the place and
  // under the day header a reload would give it, whatever its time. One of
  // an id already shown replaces that message and its row.
  void append(const std::shared_ptr<BXCMessage>& message);
  // The user's own message, being sent: its row shows it so until the send
  // ends in `sendDidSucceed` or `sendDidFail` with its client message id.
  void appendSending(const std::shared_ptr<BXCMessage>& message);
  // The server's copy `echo` takes the place and row of the sent message it
  // is the copy of: same conversation, sender, device and client message id.
  // Any other message with that id is someone else's and keeps its row.
  // A late echo (of a failed send, or of one an earlier run made) takes the
  // row of its local id the same way.
  void sendDidSucceed(const std::shared_ptr<BXCMessage>& echo);
  void sendDidFail(const std::string& clientMessageID);
  // A send an earlier run made failed: `failed`, its cached row, takes the
  // place and row of the copy read as sending.
  void heldSendDidFail(const std::shared_ptr<BXCMessage>& failed);

  // Messages arrived whose rows are still to be made.
  bool hasArrivalsToShow() const { return !arrivedMessages_.empty(); }
  const Messages& messages() const { return messages_; }
  const ChatDatas& rows() const { return rows_; }
  std::optional<int> rowOf(const BXKChatData& row) const;
  // How often the rows were read from the cache.
  int cacheLoads() const { return cacheLoads_; }

 private:
  std::shared_ptr<BXKChatData> rowFor(const std::shared_ptr<BXCMessage>& message) const;
  // The page's messages that are not shown yet, each once, counted as shown
  // from now on.
  Messages unseen(const Messages& page);
  // `messages_` replaced as a whole: their ids counted afresh.
  void countShownIDs();
  // Rows for `older`, all before the first row, go above it: the rows there
  // stay as they are.
  void insertOlderMessages(const Messages& older);
  // Message rows with a day header before each day's first, from the rows
  // in `reusable` where their message is unchanged.
  ChatDatas rowsWithDayHeaders(
      const Messages& messages,
      const std::map<std::string, std::shared_ptr<BXKChatData>>& reusable) const;
  std::map<std::string, std::shared_ptr<BXKChatData>> reusableRows(const ChatDatas& rows) const;
  // The sends under way in place of their copies read from `channelID`.
  void keepSendsUnderWay(const std::string& channelID);
  void showArrivedRows();
  // A row of `message` would come after every row there.
  bool goesLast(const BXCMessage& message) const;
  // Puts `row` in its place among the rows; where, and how many rows went in.
  std::pair<size_t, int> placeRow(std::shared_ptr<BXKChatData> row);
  void retireRows(ChatDatas rows);
  void releaseRetiredRows();
  // The send still waiting for its end that `matches`, taken off the list.
  std::shared_ptr<BXCMessage> takeSending(
      const std::function<bool(const BXCMessage& sent)>& matches);
  // `row` at `index` in place of the row there keeps the order and the day
  // headers of the rows.
  bool keepsPlace(size_t index, const BXKChatData& row) const;
  // The shown message of that id, if any.
  std::shared_ptr<BXCMessage> shownWithID(const std::string& messageID) const;
  // `replacement` takes the place and row of the shown message `old`, where
  // a reload would show it.
  void replaceMessage(const std::shared_ptr<BXCMessage>& old,
                      const std::shared_ptr<BXCMessage>& replacement);
  // Takes `message` and its row away.
  void dropMessage(const std::shared_ptr<BXCMessage>& message);
  // The row of `sent` itself, if made.
  std::shared_ptr<BXCMessage> storedSend(const BXCMessage& echo) const;
  std::optional<size_t> sentRow(const std::shared_ptr<BXCMessage>& sent) const;

  ChatRowsDelegate& delegate_;
  const std::shared_ptr<BXKChatDataDelegate> rowDelegate_;
  const std::chrono::milliseconds slice_;
  Messages messages_;
  // The ids of `messages_`, kept as it changes: an older page is checked
  // against them without reading every shown message again.
  std::unordered_multiset<std::string> shownIDs_;
  ChatDatas rows_;
  int width_ = 0;
  bool olderPagesEnded_ = false;
  int cacheLoads_ = 0;
  // Messages that arrived, appended to `messages_`, whose rows are made in
  // slices of a loop turn each, so that a burst never holds the window.
  Messages arrivedMessages_;
  // The user's own messages whose send has not ended, oldest first.
  Messages sending_;
  // A timer rather than a posted call: the loop's own timers and input get
  // their turn between slices.
  QTimer arrivedRowsTimer_;
  // Rows let go of, freed a loop turn's worth at a time: thousands of them
  // would hold a conversation switch.
  ChatDatas retiredRows_;
  QTimer retiredRowsTimer_;
};

#endif  // BRIXO_APP_CHAT_CHAT_ROWS_H_
