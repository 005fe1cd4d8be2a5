#ifndef BRIXO_APP_KIT_VIEWS_BXK_TABLE_VIEW_DATA_SOURCE_H_
#define BRIXO_APP_KIT_VIEWS_BXK_TABLE_VIEW_DATA_SOURCE_H_

#include <QString>
#include <memory>

class BXKTableRowView;
class BXKTableView;

// What a BXKTableView shows: its rows, their heights and a widget per row.
class BXKTableViewDataSource {
 public:
  virtual ~BXKTableViewDataSource() = default;

  virtual int numberOfRows(BXKTableView& tableView) = 0;
  // Asked only for rows near the visible part; the table owns the result.
  virtual std::unique_ptr<BXKTableRowView> rowView(BXKTableView& tableView, int row) = 0;
  virtual int heightOfRow(BXKTableView& tableView, int row) = 0;
  // What `row` shows, unchanged as rows come and go around it (a message's
  // id): the keyboard's row is found again by it after a reload. Empty
  // where rows have none.
  virtual QString identityOfRow(BXKTableView& /*tableView*/, int /*row*/) { return {}; }
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_TABLE_VIEW_DATA_SOURCE_H_
