#ifndef BRIXO_APP_KIT_VIEWS_BXK_TABLE_VIEW_H_
#define BRIXO_APP_KIT_VIEWS_BXK_TABLE_VIEW_H_

#include <QAbstractScrollArea>
#include <QPointer>
#include <QRect>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "app/kit/Views/BXKTableRowView.h"

class BXKFocusRing;
class QAccessibleInterface;
class BXKTableViewDataSource;
class BXKTableViewDelegate;

// A scrolling list of whole-row widgets. Only the rows in view and a screen
// either side have widgets; the scroll range comes from the row heights
// alone, so long tables stay cheap. The view is the part of the table that
// its own scrolling and any scroll area around it let show. One row at most
// is selected. Tab reaches the table (a click leaves the keyboard where it
// was) and enters at the selected row, else at a row on screen; the arrows,
// Home and End move its current row, which it frames, and Return, Enter or
// Space act on that row as a click does. Rows kept ready off screen are
// hidden, so that neither Tab nor a screen reader reaches them; a control
// of a row that takes the keyboard is scrolled into view.
class BXKTableView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit BXKTableView(QWidget* parent = nullptr);
  ~BXKTableView() override;

  // Neither is owned; each must outlive the table or be reset to null first.
  void setDataSource(BXKTableViewDataSource* dataSource);
  void setDelegate(BXKTableViewDelegate* delegate);

  // Drops every row widget and asks the data source anew. A selection past
  // the new end is cleared without a report.
  void reloadData();
  // As reloadData for the rows from `row` on; the rows before it keep their
  // widgets (a search field the user types in).
  void reloadRowsFrom(int row);
  int numberOfRows() const { return static_cast<int>(heights_.size()); }
  // Adds `count` rows after the last, as the data source now counts them,
  // keeping the widgets of the others; the rows are laid out once.
  void insertRowsAtEnd(int count);
  // Adds `count` rows before `row` and removes `count` rows from `row`, as
  // the data source now counts them; the other rows keep their widgets.
  void insertRows(int row, int count);
  void removeRows(int row, int count);
  // Asks the data source again for the heights and widgets of `count` rows
  // from `row`; the other rows keep their widgets.
  void reloadRows(int row, int count);
  // Between the two, rows keep their widgets while the caller changes rows
  // and moves the view; the end makes and lets go of widgets for the view.
  void beginUpdates();
  void endUpdates();
  // Makes and lets go of widgets for what shows now: for a scroll area
  // around the table whose size changed.
  void visibleAreaChanged();
  // The height of all rows together.
  int contentHeight() const;
  // Whether the keyboard, coming in with no row selected, enters at the
  // last row on screen (the newest of a conversation) rather than the first.
  void setEntersAtLastShownRow(bool last) { entersAtLastShownRow_ = last; }

  // A row widget of `identifier` the table let go, taken out of its keeping;
  // null when it holds none. The data source fills it again in rowView.
  std::unique_ptr<BXKTableRowView> dequeueReusableRow(const QString& identifier);

  // The widget of `row` when it has one; with `make`, one is made for any
  // valid row. Null otherwise.
  BXKTableRowView* rowViewAtRow(int row, bool make);

  // Selects `row` and reports a change as a click does, without asking the
  // delegate. A negative row changes nothing; one past the end clears.
  void selectRow(int row);
  void deselectAll();
  int selectedRow() const { return selectedRow_; }
  // The row the keyboard is on; -1 when none.
  int currentRow() const { return currentRow_; }
  // The row a control outside the table acts on while the keyboard stays
  // there (a picker driven from a text field): assistive technology reads
  // it as the table's selected and focused row, and hears each move. -1 for
  // none; a reload forgets it.
  void setActiveRow(int row);
  int activeRow() const { return activeRow_; }
  // The part of the current row the keyboard is on (a link in a message's
  // text), told to assistive technology in the row's place whenever the
  // table tells where its keyboard is; null, or no `part`, for the row.
  void setKeyboardPart(std::function<QAccessibleInterface*()> part) {
    keyboardPart_ = std::move(part);
  }
  // The widgets of the rows that have one, in row order.
  std::vector<BXKTableRowView*> rowViews() const;

  // In content coordinates (0 at the top of the first row); empty when the
  // row does not exist.
  QRect rectOfRow(int row) const;
  void scrollRowToVisible(int row);
  void scrollToEnd();
  // The row at `y` in content coordinates; -1 below the last.
  int rowAtContentY(int y) const;
  // Whether `area`, in the viewport's coordinates, holds a row from its top
  // to its foot.
  bool holdsWholeRow(const QRect& area) const;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void moveEvent(QMoveEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // The application's focus changes, heard until the table starts going:
  // QWidget's own destructor moves the focus away.
  QMetaObject::Connection focusWatch_;
  // Follows the widgets around the table up to its window: a panel sliding
  // in moves them, not the table, and shows rows that have no widget yet.
  void watchAncestors();
  void updateScrollRange();
  void updateTops(int fromRow);
  // The part of the content shown, in content coordinates.
  QRect shownContent() const;
  void layoutRows();
  void placeRow(int row, BXKTableRowView& view) const;
  BXKTableRowView* makeRow(int row);
  // Puts the controls inside `view`, the widget of `row`, in the keyboard's
  // order right after the table and the rows above: made later than what
  // follows the table, they would come after everything else.
  void chainRowControls(int row, BXKTableRowView& view);
  void releaseRow(const QPointer<BXKTableRowView>& view);
  // Lets go of the kept rows beyond as many as are in use.
  void trimReusableRows();
  void changeSelection(int row);
  // Acts on `row` as a click on it does.
  void clickRow(int row);
  // The next row from `row` in `step`'s direction the keyboard stops on; `row`
  // itself when there is none.
  int nextClickableRow(int row, int step);
  // Makes `row` the current row, scrolled into view unless `reveal` is false.
  void moveCurrentRow(int row, bool reveal = true);
  // Tells assistive technology that `row` became the active row or left it.
  void reportActiveRow(int row, bool active);
  void ensureCurrentRow();
  // Keeps what the current row shows, to find it again after a reload.
  void rememberCurrentIdentity();
  // The row showing `identity`; -1 when none does.
  int rowOfIdentity(const QString& identity);
  // Shows `row`, through any scroll area that moves the whole table too.
  void revealRow(int row);
  // Scrolls a control inside a row that took the keyboard into view.
  void revealFocus(QWidget* focus);
  // Tells assistive technology that the keyboard is on `view`, the current
  // row, or on the part of it the keyboard is on.
  void tellKeyboardOn(BXKTableRowView& view);
  // The row the keyboard enters at; -1 when no row takes it.
  int entryRow();
  // Frames the current row and tells each row whether it is the current one.
  void showCurrentRow();
  // A row shifted by an insertion or removal at `row` of `count` (negative
  // for a removal); -1 when it was removed.
  static int shiftedRow(int index, int row, int count);

  BXKTableViewDataSource* dataSource_ = nullptr;
  BXKTableViewDelegate* delegate_ = nullptr;
  std::vector<int> heights_;
  // Top of each row in content coordinates.
  std::vector<int> tops_;
  std::map<int, QPointer<BXKTableRowView>> rows_;
  // Hidden rows let go of, by reuse identifier, for the data source to fill
  // again: a reload or a scroll makes no widget while these last.
  std::multimap<QString, QPointer<BXKTableRowView>> reusable_;
  std::vector<QPointer<QWidget>> ancestors_;
  int selectedRow_ = -1;
  int currentRow_ = -1;
  int activeRow_ = -1;
  std::function<QAccessibleInterface*()> keyboardPart_;
  QString currentIdentity_;
  int updates_ = 0;
  bool entersAtLastShownRow_ = false;
  BXKFocusRing* focusRing_ = nullptr;
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_TABLE_VIEW_H_
