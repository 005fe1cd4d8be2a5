#ifndef BRIXO_APP_CHAT_CHAT_ROWS_DELEGATE_H_
#define BRIXO_APP_CHAT_CHAT_ROWS_DELEGATE_H_

#include <memory>
#include <vector>

class BXCMessage;

// Hears how the pane's rows changed, to change the table as much and no more.
class ChatRowsDelegate {
 public:
  virtual ~ChatRowsDelegate() = default;

  // Rows for `messages` are about to be made.
  virtual void rowsWillShowMessages(const std::vector<std::shared_ptr<BXCMessage>>& /*messages*/) {}
  // Every row may have changed.
  virtual void rowsDidReload() {}
  // An older page is about to go in.
  virtual void rowsWillAddOlderPage() {}
  // `count` rows went in above the first; before that, the first row (a day
  // header) went when `removedFirstHeader`.
  virtual void rowsDidInsertAbove(int /*count*/, bool /*removedFirstHeader*/) {}
  // A page reaching into the window was merged in order: every row may have
  // changed, and `row` is the one the user was reading.
  virtual void rowsDidMergeOlderPage(int /*row*/) {}
  // `count` rows went in after the last.
  virtual void rowsDidAppend(int /*count*/) {}
  // `count` rows went in at `row`, before rows that were there.
  virtual void rowsDidInsert(int /*row*/, int /*count*/) {}
  // The row at `row` was made again.
  virtual void rowDidChange(int /*row*/) {}
};

#endif  // BRIXO_APP_CHAT_CHAT_ROWS_DELEGATE_H_
