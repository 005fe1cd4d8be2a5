#ifndef BRIXO_APP_CHAT_CHAT_ROWS_TABLE_H_
#define BRIXO_APP_CHAT_CHAT_ROWS_TABLE_H_

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/chat/ChatRows.h"
#include "app/chat/ChatRowsDelegate.h"
#include "app/kit/Views/BXKTableViewDataSource.h"
#include "app/kit/Views/BXKTableViewDelegate.h"

class BXCEntity;
class BXKChatDataDelegate;
class BXKTableView;
class ChatCellFactory;
class ScrollRefreshScrollView;

// The pane's rows in its table: the table changes as much as the rows did,
// keeps to the newest row while the user leaves it there, and what the user
// reads stays in place as rows go in above it or are all made again: the
// message the keyboard is on where it shows, else the top one shown.
class ChatRowsTable : public QObject,
                      public BXKTableViewDataSource,
                      public BXKTableViewDelegate,
                      private ChatRowsDelegate {
  Q_OBJECT

 public:
  using EntitySelected = std::function<void(const std::shared_ptr<BXCEntity>&)>;

  // A selected row of a file message reports the file to `entitySelected`.
  ChatRowsTable(std::shared_ptr<BXKChatDataDelegate> rowDelegate, EntitySelected entitySelected);
  ~ChatRowsTable() override;

  // Shows the rows in `table`, which `scrollView` scrolls.
  void attach(BXKTableView& table, ScrollRefreshScrollView& scrollView);
  ChatRows& rows() { return *rows_; }
  const ChatRows& rows() const { return *rows_; }

  // An older page from the server goes in and the pull ends.
  void mergeOlderMessages(const ChatRows::Messages& page);
  // A row whose content arrived late is measured and made again.
  void rowContentDidChange(const BXKChatData& chatData);
  // The table is as tall as its rows and as wide as the scroll view shows.
  void fitTable();
  void scrollToEnd();

  int numberOfRows(BXKTableView& tableView) override;
  std::unique_ptr<BXKTableRowView> rowView(BXKTableView& tableView, int row) override;
  int heightOfRow(BXKTableView& tableView, int row) override;
  QString identityOfRow(BXKTableView& tableView, int row) override;
  void selectionDidChange(BXKTableView& tableView) override;

 private:
  void keepToNewestWhileThere();
  void rememberReadingPlace();
  // Scrolls the message read before back to where it was; false when it
  // is no longer there.
  bool restoreReadingPlace();
  void scrollRowToVisible(int row);
  void rowsWillShowMessages(const ChatRows::Messages& messages) override;
  void rowsDidReload() override;
  void rowsWillAddOlderPage() override;
  void rowsDidInsertAbove(int count, bool removedFirstHeader) override;
  void rowsDidMergeOlderPage(int row) override;
  void rowsDidAppend(int count) override;
  void rowsDidInsert(int row, int count) override;
  void rowDidChange(int row) override;

  QPointer<BXKTableView> table_;
  QPointer<ScrollRefreshScrollView> scrollView_;
  QPointer<QWidget> viewport_;
  std::unique_ptr<ChatCellFactory> cellFactory_;
  std::unique_ptr<ChatRows> rows_;
  EntitySelected entitySelected_;
  // Set by a scroll to the newest row; a scroll by the user away from it
  // clears it.
  bool followsNewest_ = false;
  struct ReadingPlace {
    QString identity;
    // Its top below the top of the view.
    int offset = 0;
  };
  std::optional<ReadingPlace> readingPlace_;
};

#endif  // BRIXO_APP_CHAT_CHAT_ROWS_TABLE_H_
