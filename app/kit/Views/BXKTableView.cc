/*
 * Shows a long list through a few row widgets, placed from two parallel vectors: heights_, asked
 * of the data source, and tops_, their running sums. rows_ maps row indexes to widgets, so an
 * insertion or removal shifts its keys, the vectors and the selected and current rows together.
 * Data changes, scrolling and moves of the widgets around the table lead to layoutRows, which lets
 * go of rows too far off, has makeRow fetch missing ones and ends in showCurrentRow. The data
 * source must already hold the new state when a change is announced.
 */
#include "app/kit/Views/BXKTableView.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <iterator>
#include <utility>

#include "app/kit/Accessibility.h"
#include "app/kit/UnseenNews.h"
#include "app/kit/Views/BXKFocusRing.h"
#include "app/kit/Views/BXKTableViewDataSource.h"
#include "app/kit/Views/BXKTableViewDelegate.h"

namespace {
constexpr int kScrollStep = 20;
}  // namespace

BXKTableView::BXKTableView(QWidget* parent)
    : QAbstractScrollArea(parent), focusRing_(new BXKFocusRing(viewport())) {
  bxk::installAccessibleFactory();
  setFrameShape(QFrame::NoFrame);
  // Rows are given the viewport's width, so there is nothing to scroll to sideways.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::TabFocus);
  verticalScrollBar()->setSingleStep(kScrollStep);
  focusRing_->hide();
  watchAncestors();
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this,
                        [this](QWidget* /*old*/, QWidget* now) { revealFocus(now); });
}

// Qt would drop the connection only in QObject's destructor, which runs after QWidget's. Until
// then a focus change could call revealFocus on a table whose members are already destroyed.
BXKTableView::~BXKTableView() { disconnect(focusWatch_); }

// Old filters come off first, so that a table moved to another parent no longer hears its former
// ancestors; the QPointers skip those already destroyed. The walk includes the window itself and
// stops there, leaving out the window's own parent.
void BXKTableView::watchAncestors() {
  for (const QPointer<QWidget>& ancestor : ancestors_) {
    if (ancestor) ancestor->removeEventFilter(this);
  }
  ancestors_.clear();
  for (QWidget* outer = parentWidget(); outer;
       outer = outer->isWindow() ? nullptr : outer->parentWidget()) {
    outer->installEventFilter(this);
    ancestors_.emplace_back(outer);
  }
}

// Covers a new parent for the table itself; a new parent for one of its ancestors arrives in
// eventFilter.
bool BXKTableView::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) watchAncestors();
  return QAbstractScrollArea::event(event);
}

bool BXKTableView::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ParentChange:
      watchAncestors();
      // The new surroundings may clip the table differently, so the shown part is worked out
      // again.
      layoutRows();
      break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
      // shownContent clips against each ancestor, so these change what is in sight though the
      // table itself gets no event.
      layoutRows();
      break;
    default:
      break;
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

void BXKTableView::setDataSource(BXKTableViewDataSource* dataSource) { dataSource_ = dataSource; }

void BXKTableView::setDelegate(BXKTableViewDelegate* delegate) { delegate_ = delegate; }

void BXKTableView::reloadData() { reloadRowsFrom(0); }

void BXKTableView::reloadRowsFrom(int row) {
  const int count = dataSource_ ? std::max(0, dataSource_->numberOfRows(*this)) : 0;
  // Limits the kept rows to those that exist both before and after: with 10 rows now 6 and `row`
  // 8, kept is 6 and the widgets from row 6 on are released.
  const int kept = std::clamp(row, 0, std::min(count, numberOfRows()));
  for (auto it = rows_.lower_bound(kept); it != rows_.end(); it = rows_.erase(it)) {
    releaseRow(it->second);
  }
  heights_.resize(static_cast<size_t>(kept));
  tops_.resize(static_cast<size_t>(kept));
  // With the vectors cut to the kept rows, this is the foot of the last of them: kept heights of
  // 30 and 50 start the next row at 80.
  int top = contentHeight();
  for (int next = kept; next < count; ++next) {
    const int height = std::max(0, dataSource_->heightOfRow(*this, next));
    tops_.push_back(top);
    heights_.push_back(height);
    top += height;
  }
  // The selection is held by index alone, so after a reload it stays on the same row number,
  // whatever that row now shows.
  if (selectedRow_ >= count) selectedRow_ = -1;
  // The same index may now show something else, so the current row is looked up by identity;
  // without one the index stays if still in range. This must follow the filling of heights_, since
  // rowOfIdentity searches up to numberOfRows.
  currentRow_ = currentIdentity_.isEmpty() ? (currentRow_ < count ? currentRow_ : -1)
                                           : rowOfIdentity(currentIdentity_);
  if (currentRow_ < 0) currentIdentity_.clear();
  activeRow_ = -1;
  if (hasFocus()) ensureCurrentRow();
  // The range goes before the layout: a shorter range can pull the scroll value back, and
  // layoutRows places rows by that value.
  updateScrollRange();
  layoutRows();
}

void BXKTableView::insertRowsAtEnd(int count) { insertRows(numberOfRows(), count); }

// The data source is asked for heights at the new indexes, so it must count the new rows already.
// Inserting 2 rows at 3 moves the widget of row 5 to key 7 and leaves that of row 2 alone.
void BXKTableView::insertRows(int row, int count) {
  if (!dataSource_ || count <= 0 || row < 0 || row > numberOfRows()) return;
  std::vector<int> added;
  for (int i = 0; i < count; ++i)
    added.push_back(std::max(0, dataSource_->heightOfRow(*this, row + i)));
  heights_.insert(heights_.begin() + row, added.begin(), added.end());
  // The zeros only keep tops_ as long as heights_ until updateTops fills in the real values.
  tops_.insert(tops_.begin() + row, added.size(), 0);
  std::map<int, QPointer<BXKTableRowView>> moved;
  for (auto& [index, view] : rows_) moved.emplace(index < row ? index : index + count, view);
  rows_ = std::move(moved);
  selectedRow_ = shiftedRow(selectedRow_, row, count);
  currentRow_ = shiftedRow(currentRow_, row, count);
  updateTops(row);
  updateScrollRange();
  layoutRows();
}

// Removing 2 rows at 3 releases the widgets of rows 3 and 4 and moves that of row 5 to key 3. A
// selected row among those removed becomes -1 without a selectionDidChange call.
void BXKTableView::removeRows(int row, int count) {
  if (count <= 0 || row < 0 || row + count > numberOfRows()) return;
  heights_.erase(heights_.begin() + row, heights_.begin() + row + count);
  tops_.erase(tops_.begin() + row, tops_.begin() + row + count);
  std::map<int, QPointer<BXKTableRowView>> kept;
  for (auto& [index, view] : rows_) {
    if (index >= row && index < row + count) {
      releaseRow(view);
    } else {
      kept.emplace(index < row ? index : index - count, view);
    }
  }
  rows_ = std::move(kept);
  selectedRow_ = shiftedRow(selectedRow_, row, -count);
  currentRow_ = shiftedRow(currentRow_, row, -count);
  // A leftover identity would let a later reload put the keyboard back on the removed row, should
  // it return.
  if (currentRow_ < 0) currentIdentity_.clear();
  updateTops(row);
  updateScrollRange();
  layoutRows();
}

void BXKTableView::reloadRows(int row, int count) {
  if (!dataSource_ || count <= 0 || row < 0 || row + count > numberOfRows()) return;
  for (int i = row; i < row + count; ++i) {
    heights_[i] = std::max(0, dataSource_->heightOfRow(*this, i));
    const auto made = rows_.find(i);
    if (made == rows_.end()) continue;
    // A widget with a reuse identifier goes to reusable_, so the data source can dequeue it when
    // layoutRows asks for this row again.
    releaseRow(made->second);
    rows_.erase(made);
  }
  updateTops(row);
  updateScrollRange();
  layoutRows();
}

// Relies on the tops before `fromRow` being right. With heights 30, 50 and 20 and `fromRow` 2, it
// starts from 30 + 50 and gives row 2 a top of 80.
void BXKTableView::updateTops(int fromRow) {
  int top = fromRow > 0 ? tops_[fromRow - 1] + heights_[fromRow - 1] : 0;
  for (size_t row = static_cast<size_t>(std::max(0, fromRow)); row < tops_.size(); ++row) {
    tops_[row] = top;
    top += heights_[row];
  }
}

void BXKTableView::visibleAreaChanged() { layoutRows(); }

void BXKTableView::beginUpdates() { ++updates_; }

// Pairs nest: after two begins only the second end lays out the rows, once. An end without a begin
// does nothing.
void BXKTableView::endUpdates() {
  if (updates_ > 0 && --updates_ == 0) layoutRows();
}

std::unique_ptr<BXKTableRowView> BXKTableView::dequeueReusableRow(const QString& identifier) {
  for (auto kept = reusable_.find(identifier); kept != reusable_.end() && kept->first == identifier;
       kept = reusable_.erase(kept)) {
    // The widget may have been destroyed while it was kept; such entries are dropped on the way to
    // a live one.
    if (!kept->second) continue;
    // The caller owns the widget from here, though it is still hidden and a child of the viewport.
    // Its entry goes at once, so that it can't be handed out twice.
    std::unique_ptr<BXKTableRowView> view(kept->second.data());
    reusable_.erase(kept);
    view->prepareForReuse();
    return view;
  }
  return nullptr;
}

// An entry whose widget was destroyed counts as having none, and makeRow overwrites it. A row made
// here far from the view is hidden, and the next layoutRows lets it go again.
BXKTableRowView* BXKTableView::rowViewAtRow(int row, bool make) {
  const auto found = rows_.find(row);
  if (found != rows_.end() && found->second) return found->second;
  if (!make || row < 0 || row >= numberOfRows()) return nullptr;
  return makeRow(row);
}

void BXKTableView::selectRow(int row) {
  if (row < 0) return;
  changeSelection(row < numberOfRows() ? row : -1);
}

void BXKTableView::deselectAll() { changeSelection(-1); }

QRect BXKTableView::rectOfRow(int row) const {
  if (row < 0 || row >= numberOfRows()) return {};
  return QRect(0, tops_[row], viewport()->width(), heights_[row]);
}

// Scrolls as little as needed. With a viewport 100 high at value 0, a row at 120 of height 30 sets
// the value to 50, so its foot meets the viewport's.
void BXKTableView::scrollRowToVisible(int row) {
  const QRect rect = rectOfRow(row);
  if (rect.isNull()) return;
  QScrollBar& bar = *verticalScrollBar();
  const int visibleHeight = viewport()->height();
  if (rect.top() < bar.value()) {
    bar.setValue(rect.top());
  } else if (rect.top() + rect.height() > bar.value() + visibleHeight) {
    bar.setValue(rect.top() + rect.height() - visibleHeight);
  }
}

void BXKTableView::scrollToEnd() { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); }

// A binary search for the first row starting below `y`; the one before it holds `y`. With tops 0,
// 30 and 80, `y` 30 finds index 2 and so row 1. Where rows of no height share a top with the next,
// the last of them wins, which is the one with height.
int BXKTableView::rowAtContentY(int y) const {
  if (y < 0 || y >= contentHeight()) return -1;
  const auto after = std::upper_bound(tops_.begin(), tops_.end(), y);
  return static_cast<int>(after - tops_.begin()) - 1;
}

bool BXKTableView::holdsWholeRow(const QRect& area) const {
  const QRect content = area.translated(0, verticalScrollBar()->value());
  int row = rowAtContentY(std::max(0, content.top()));
  if (row < 0) return false;
  // The row at the top edge starts above the area and so is cut; the search begins at the next
  // one.
  if (tops_[row] < content.top()) ++row;
  for (; row < numberOfRows() && tops_[row] <= content.bottom(); ++row) {
    // QRect::bottom is the last pixel inside, hence the -1: a row at 80 of height 20 fits an area
    // whose bottom is 99. Rows of no height don't count.
    if (heights_[row] > 0 && tops_[row] + heights_[row] - 1 <= content.bottom()) return true;
  }
  return false;
}

// The viewport gets its new size after the table's own resize event.
bool BXKTableView::viewportEvent(QEvent* event) {
  const bool handled = QAbstractScrollArea::viewportEvent(event);
  if (event->type() == QEvent::Resize) {
    updateScrollRange();
    layoutRows();
  }
  return handled;
}

// The base class's shift isn't used: layoutRows places each row from the scroll value, and also
// makes the rows that scrolling brings near.
void BXKTableView::scrollContentsBy(int /*dx*/, int /*dy*/) { layoutRows(); }

// A scroll area around the table scrolls it by moving it.
void BXKTableView::moveEvent(QMoveEvent* event) {
  QAbstractScrollArea::moveEvent(event);
  layoutRows();
}

// For a removal of 2 rows at 3, `count` is -2: index 2 stays, 4 gives -1 and 6 becomes 4. An index
// of -1, for no row, passes through unchanged.
int BXKTableView::shiftedRow(int index, int row, int count) {
  if (index < row) return index;
  if (count < 0 && index < row - count) return -1;
  return index + count;
}

void BXKTableView::mousePressEvent(QMouseEvent* event) {
  // Presses of other buttons are taken as well, so that they don't go on to the parent widget.
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  // Found before moveCurrentRow, which may scroll a different row under the pointer.
  const int row = rowAtContentY(event->position().toPoint().y() + verticalScrollBar()->value());
  if (row < 0) return;
  if (hasFocus()) moveCurrentRow(row);
  clickRow(row);
}

// The delegate is asked even for the row already selected; changeSelection then finds nothing to
// change and reports nothing.
void BXKTableView::clickRow(int row) {
  if (delegate_ && !delegate_->shouldSelectRow(*this, row)) return;
  selectRow(row);
}

// `row` may lie just outside the table: Home starts from -1 and End from the number of rows. With
// no row to stop on, that value comes back and moveCurrentRow ignores it.
int BXKTableView::nextClickableRow(int row, int step) {
  for (int next = row + step; next >= 0 && next < numberOfRows(); next += step) {
    if (!delegate_ || delegate_->shouldFocusRow(*this, next)) return next;
  }
  return row;
}

void BXKTableView::keyPressEvent(QKeyEvent* event) {
  const int rows = numberOfRows();
  switch (event->key()) {
    case Qt::Key_Down:
      moveCurrentRow(nextClickableRow(std::max(-1, currentRow_), 1));
      break;
    case Qt::Key_Up:
      // With no current row, Up starts past the end and so lands on the last row that takes the
      // keyboard, as Down lands on the first.
      moveCurrentRow(nextClickableRow(currentRow_ < 0 ? rows : currentRow_, -1));
      break;
    case Qt::Key_Home:
      moveCurrentRow(nextClickableRow(-1, 1));
      break;
    case Qt::Key_End:
      moveCurrentRow(nextClickableRow(rows, -1));
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // A true from activateRow means the delegate has dealt with the key; otherwise the row is
      // clicked.
      if (currentRow_ >= 0 && !(delegate_ && delegate_->activateRow(*this, currentRow_))) {
        clickRow(currentRow_);
      }
      break;
    default:
      // The base class decides whether other keys, such as Page Up and Page Down, are used, so the
      // event isn't accepted here.
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  event->accept();
}

void BXKTableView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  ensureCurrentRow();
  // Coming in keeps the reading place: a long message in sight is not
  // scrolled back to its top.
  const QRect current = rectOfRow(currentRow_);
  const QRect shown = shownContent();
  // With 400 pixels shown, a row of 60 is brought wholly into view, while one of 900 is scrolled
  // to only if no part of it shows.
  moveCurrentRow(currentRow_, current.height() <= shown.height() || !current.intersects(shown));
  // Qt tells of the table's own focus once this returns: the row is told
  // again after it, so that a screen reader ends on the row, not the list.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // The focus may have moved on before this runs, so it is checked again, and no widget is
        // made just for this.
        BXKTableRowView* const view = hasFocus() ? rowViewAtRow(currentRow_, false) : nullptr;
        if (view) tellKeyboardOn(*view);
      },
      Qt::QueuedConnection);
}

// A current row scrolled out of sight gives way: coming back, the keyboard
// stays where the user looks.
void BXKTableView::ensureCurrentRow() {
  if (currentRow_ >= 0 && currentRow_ < numberOfRows() &&
      rectOfRow(currentRow_).intersects(shownContent())) {
    return;
  }
  // The selected row wins even when it is out of sight; moveCurrentRow then scrolls to it as the
  // focus comes in.
  currentRow_ = selectedRow_ >= 0 ? selectedRow_ : entryRow();
  if (currentRow_ >= numberOfRows()) currentRow_ = -1;
  rememberCurrentIdentity();
}

void BXKTableView::rememberCurrentIdentity() {
  currentIdentity_ =
      dataSource_ && currentRow_ >= 0 ? dataSource_->identityOfRow(*this, currentRow_) : QString();
}

// Asks the data source row by row from the top, so the cost grows with the table; among equal
// identities the first row wins.
int BXKTableView::rowOfIdentity(const QString& identity) {
  for (int row = 0; dataSource_ && row < numberOfRows(); ++row) {
    if (dataSource_->identityOfRow(*this, row) == identity) return row;
  }
  return -1;
}

void BXKTableView::setActiveRow(int row) {
  if (row < 0 || row >= numberOfRows()) row = -1;
  if (row == activeRow_) return;
  // The new row is stored before the reports go out, so that a screen reader asking back on
  // hearing them reads the new state.
  const int old = std::exchange(activeRow_, row);
  if (!QAccessible::isActive()) return;
  reportActiveRow(old, false);
  reportActiveRow(row, true);
}

void BXKTableView::reportActiveRow(int row, bool active) {
  // A row becoming active gets a widget if it has none, since the report needs one; a row left
  // without a widget has nothing to report on.
  BXKTableRowView* const view = row < 0 ? nullptr : rowViewAtRow(row, active);
  if (!view) return;
  // The event names the states that changed, not their new values, so both flags are true for the
  // row left too.
  QAccessible::State changed;
  changed.selected = true;
  changed.focused = true;
  QAccessibleStateChangeEvent state(view, changed);
  QAccessible::updateAccessibility(&state);
  if (!active) return;
  QAccessibleEvent focus(view, QAccessible::Focus);
  QAccessible::updateAccessibility(&focus);
}

// A row on screen the keyboard stops on, whole where one is, so that coming
// in scrolls nothing; the first it stops on when none is shown.
int BXKTableView::entryRow() {
  const QRect shown = shownContent();
  const int first = rowAtContentY(shown.top());
  int last = rowAtContentY(shown.bottom());
  // The shown part reaches below the last row.
  if (last < 0) last = numberOfRows() - 1;
  if (first < 0 || shown.isEmpty()) return nextClickableRow(-1, 1);
  const int from = entersAtLastShownRow_ ? last : first;
  const int step = entersAtLastShownRow_ ? -1 : 1;
  int partly = -1;
  for (int row = from; row >= first && row <= last; row += step) {
    if (delegate_ && !delegate_->shouldFocusRow(*this, row)) continue;
    // With 40 to 139 shown and rows 50 high, row 0 is cut and row 1, at 50 to 99, is returned. The
    // first cut row met is the fallback. Width counts too: while the table is cut at a side, no
    // row is whole.
    if (shown.contains(rectOfRow(row))) return row;
    if (partly < 0) partly = row;
  }
  return partly >= 0 ? partly : nextClickableRow(-1, 1);
}

void BXKTableView::revealFocus(QWidget* focus) {
  // A label a click put the keyboard in stays where the pointer left it.
  if (!focus || (focus->focusPolicy() & Qt::TabFocus) == 0 || !viewport()->isAncestorOf(focus)) {
    return;
  }
  const QRect control(focus->mapTo(viewport(), QPoint(0, 0)), focus->size());
  const QRect view = viewport()->rect();
  if (control.height() <= view.height() && !view.contains(control)) {
    QScrollBar& bar = *verticalScrollBar();
    // The distance past the nearer edge: in a viewport 100 high, a control ending at 109 against a
    // bottom of 99 scrolls by 10.
    const int by = control.bottom() > view.bottom() ? control.bottom() - view.bottom()
                                                    : control.top() - view.top();
    bar.setValue(bar.value() + by);
  }
  // Comes after the table's own scrolling, which has already moved the control, so the position
  // mapped below is the new one. Only the nearest QScrollArea is scrolled.
  for (QWidget* outer = parentWidget(); outer && !outer->isWindow();
       outer = outer->parentWidget()) {
    if (auto* const area = qobject_cast<QScrollArea*>(outer); area && area->widget()) {
      // A control taller than the area, in sight, keeps the reading place.
      const QRect inArea(focus->mapTo(area->viewport(), QPoint(0, 0)), focus->size());
      const QRect areaView = area->viewport()->rect();
      if (inArea.height() <= areaView.height() || !inArea.intersects(areaView))
        area->ensureWidgetVisible(focus, 0, 0);
      return;
    }
  }
}

void BXKTableView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  // The row number is kept; only the frame and the row's current flag go.
  showCurrentRow();
}

void BXKTableView::moveCurrentRow(int row, bool reveal) {
  if (row < 0 || row >= numberOfRows()) return;
  currentRow_ = row;
  rememberCurrentIdentity();
  if (reveal) revealRow(row);
  layoutRows();
  // layoutRows ends in this call too, but returns early between beginUpdates and endUpdates, when
  // the frame must still move.
  showCurrentRow();
  if (!hasFocus()) return;
  if (BXKTableRowView* const view = rowViewAtRow(row, true)) tellKeyboardOn(*view);
}

void BXKTableView::tellKeyboardOn(BXKTableRowView& view) {
  // Checked first, so that keyboardPart_ isn't run when no assistive technology listens.
  if (!QAccessible::isActive()) return;
  if (QAccessibleInterface* const part = keyboardPart_ ? keyboardPart_() : nullptr) {
    QAccessibleEvent focus(part, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
    return;
  }
  QAccessibleEvent focus(&view, QAccessible::Focus);
  QAccessible::updateAccessibility(&focus);
}

void BXKTableView::revealRow(int row) {
  scrollRowToVisible(row);
  for (QWidget* outer = parentWidget(); outer && !outer->isWindow();
       outer = outer->parentWidget()) {
    auto* const area = qobject_cast<QScrollArea*>(outer);
    if (!area || !area->widget()) continue;
    // Taken after scrollRowToVisible, so that it uses the new scroll value.
    const QRect rect = rectOfRow(row).translated(0, -verticalScrollBar()->value());
    const QPoint center = viewport()->mapTo(area->widget(), rect.center());
    // ensureVisible takes a point and a margin: for a row 60 high, 30 either side of its centre
    // covers the whole row.
    area->ensureVisible(center.x(), center.y(), 0, rect.height() / 2);
    return;
  }
}

void BXKTableView::showCurrentRow() {
  for (const auto& [row, view] : rows_) {
    // Runs at each layout, so a setCurrent override is often called with the value it already has.
    if (view) view->setCurrent(hasFocus() && row == currentRow_);
  }
  const QRect rect = rectOfRow(currentRow_);
  if (!hasFocus() || rect.isNull()) {
    focusRing_->hide();
    return;
  }
  focusRing_->setGeometry(rect.translated(0, -verticalScrollBar()->value()));
  // A row given to the viewport later than the ring is stacked above it and would cover it.
  focusRing_->raise();
  focusRing_->show();
}

std::vector<BXKTableRowView*> BXKTableView::rowViews() const {
  std::vector<BXKTableRowView*> views;
  for (const auto& [row, view] : rows_) {
    if (view) views.push_back(view);
  }
  return views;
}

void BXKTableView::updateScrollRange() {
  QScrollBar& bar = *verticalScrollBar();
  bar.setPageStep(viewport()->height());
  // Content of 500 in a viewport of 200 scrolls from 0 to 300; content that fits leaves the range
  // at 0.
  bar.setRange(0, std::max(0, contentHeight() - viewport()->height()));
}

// Cuts the viewport down by each widget around it up to the window, then adds the table's own
// scrolling. A table 1000 high, moved up by 200 inside an area 300 high, gives 200 to 499.
QRect BXKTableView::shownContent() const {
  QRect shown = viewport()->rect();
  for (const QWidget* outer = viewport()->parentWidget(); outer && !shown.isEmpty();
       outer = outer->isWindow() ? nullptr : outer->parentWidget()) {
    shown &= QRect(viewport()->mapFrom(outer, QPoint(0, 0)), outer->size());
  }
  return shown.translated(0, verticalScrollBar()->value());
}

// Keeps widgets for the rows shown and one screen above and below them.
// Assistive technology hears nothing of it: rows come into and go out of
// sight as the table scrolls and grows, a row for each message of a burst.
void BXKTableView::layoutRows() {
  if (updates_ > 0) return;
  const UnseenNews quiet(*viewport());
  const QRect shown = shownContent();
  const int screen = shown.height();
  const int top = shown.top();
  // With 600 to 899 shown, rows from 300 to 1200 are kept. A -1 for the lower end means the
  // content stops before it, so the last row is used.
  const int first = std::max(0, rowAtContentY(std::max(0, top - screen)));
  int last = rowAtContentY(top + 2 * screen);
  if (last < 0) last = numberOfRows() - 1;
  // With nothing in sight the range is left empty, and the loop below releases every row.
  if (shown.isEmpty()) last = first - 1;
  // Letting go comes before making, so that rowView can dequeue the widgets just released instead
  // of building new ones.
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (it->first < first || it->first > last) {
      releaseRow(it->second);
      it = rows_.erase(it);
    } else {
      ++it;
    }
  }
  const QWidget* const focus = QApplication::focusWidget();
  for (int row = first; row <= last && numberOfRows() > 0; ++row) {
    BXKTableRowView* const view = rowViewAtRow(row, true);
    if (!view) continue;
    placeRow(row, *view);
    // A row with the focus inside stays visible even out of sight, since hiding it would make Qt
    // take the focus away.
    view->setVisible(rectOfRow(row).intersects(shown) || (focus && view->isAncestorOf(focus)));
  }
  // Only now, once the rows above had their chance to take from the kept ones.
  trimReusableRows();
  showCurrentRow();
}

void BXKTableView::placeRow(int row, BXKTableRowView& view) const {
  view.setGeometry(0, tops_[row] - verticalScrollBar()->value(), viewport()->width(),
                   heights_[row]);
}

BXKTableRowView* BXKTableView::makeRow(int row) {
  if (!dataSource_) return nullptr;
  std::unique_ptr<BXKTableRowView> made = dataSource_->rowView(*this, row);
  if (!made) return nullptr;
  // Ownership passes to the viewport as Qt parent; rows_ holds only a QPointer to it.
  BXKTableRowView* const view = made.release();
  // A kept row is the viewport's already: given again, Qt would hide it anew.
  if (view->parentWidget() != viewport()) view->setParent(viewport());
  // Setting true is enough: releaseRow clears the flag before a row is kept, and a new row starts
  // with it false.
  if (row == selectedRow_) view->setSelected(true);
  placeRow(row, *view);
  // Hidden, as a widget given a parent is, until layoutRows finds it in
  // sight: each showing of a row kept ready off screen, and of everything in
  // it, would be news a screen reader reads through.
  rows_[row] = view;
  chainRowControls(row, *view);
  return view;
}

namespace {

// The controls Tab may stop on inside `row`, in the order they were made.
std::vector<QWidget*> tabControlsIn(const BXKTableRowView& row) {
  std::vector<QWidget*> controls;
  for (QWidget* const child : row.findChildren<QWidget*>()) {
    if ((child->focusPolicy() & Qt::TabFocus) != 0) controls.push_back(child);
  }
  return controls;
}

}  // namespace

// Links the controls after the last control of the nearest row above that has any, else after the
// table. If row 2 holds a and b, and row 5 is made with c and d, Tab goes a, b, c, d; a row made
// in between later slots in after b.
void BXKTableView::chainRowControls(int row, BXKTableRowView& view) {
  const std::vector<QWidget*> controls = tabControlsIn(view);
  if (controls.empty()) return;
  QWidget* previous = this;
  // lower_bound gives `row` itself or the first after it, so stepping back first reaches only rows
  // above.
  for (auto above = rows_.lower_bound(row); above != rows_.begin();) {
    --above;
    if (!above->second) continue;
    const std::vector<QWidget*> before = tabControlsIn(*above->second);
    if (before.empty()) continue;
    previous = before.back();
    break;
  }
  for (QWidget* const control : controls) {
    QWidget::setTabOrder(previous, control);
    previous = control;
  }
}

// Later, not now: the row may be inside one of its own event handlers. A
// row the data source can fill again is only hidden and kept.
void BXKTableView::releaseRow(const QPointer<BXKTableRowView>& view) {
  // Already destroyed elsewhere. Callers remove the entry from rows_ themselves.
  if (!view) return;
  const UnseenNews quiet(*viewport());
  view->hide();
  view->setCurrent(false);
  if (view->reuseIdentifier().isEmpty()) {
    view->deleteLater();
    return;
  }
  view->setSelected(false);
  reusable_.emplace(view->reuseIdentifier(), view);
}

// With 12 rows in use and 15 kept, 3 go, taken from the end of the identifier order. With no rows
// in use, all go.
void BXKTableView::trimReusableRows() {
  while (reusable_.size() > rows_.size()) {
    const auto last = std::prev(reusable_.end());
    if (last->second) last->second->deleteLater();
    reusable_.erase(last);
  }
}

void BXKTableView::changeSelection(int row) {
  if (row == selectedRow_) return;
  // A selected row of -1 finds no widget, so this does nothing then.
  if (BXKTableRowView* old = rowViewAtRow(selectedRow_, false)) old->setSelected(false);
  selectedRow_ = row;
  // Selected from elsewhere (a conversation opened from another list): the
  // keyboard comes back in on it, not on the row it left.
  if (row >= 0 && !hasFocus()) {
    currentRow_ = row;
    rememberCurrentIdentity();
  }
  if (BXKTableRowView* now = rowViewAtRow(row, false)) now->setSelected(true);
  // Told last, when the selection, the current row and both widgets agree, as the delegate may
  // read them or select again.
  if (delegate_) delegate_->selectionDidChange(*this);
}

int BXKTableView::contentHeight() const {
  // The foot of the last row; needs tops_ and heights_ to be of equal length.
  return tops_.empty() ? 0 : tops_.back() + heights_.back();
}
