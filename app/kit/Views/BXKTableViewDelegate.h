#ifndef BRIXO_APP_KIT_VIEWS_BXK_TABLE_VIEW_DELEGATE_H_
#define BRIXO_APP_KIT_VIEWS_BXK_TABLE_VIEW_DELEGATE_H_

class BXKTableView;

// What the owner of a BXKTableView hears of its selection.
class BXKTableViewDelegate {
 public:
  virtual ~BXKTableViewDelegate() = default;

  // Asked for clicks only; selectRow does not ask.
  virtual bool shouldSelectRow(BXKTableView& /*tableView*/, int /*row*/) { return true; }
  // Whether the keyboard stops on `row`; by default where a click selects.
  virtual bool shouldFocusRow(BXKTableView& tableView, int row) {
    return shouldSelectRow(tableView, row);
  }
  // Return, Enter or Space on `row`; false leaves it to a click's selection.
  virtual bool activateRow(BXKTableView& /*tableView*/, int /*row*/) { return false; }
  virtual void selectionDidChange(BXKTableView& /*tableView*/) {}
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_TABLE_VIEW_DELEGATE_H_
