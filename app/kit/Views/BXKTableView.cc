#include "app/kit/Views/BXKTableView.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

#include "app/kit/Views/BXKTableViewDataSource.h"
#include "app/kit/Views/BXKTableViewDelegate.h"

namespace {
constexpr int kScrollStep = 20;
}  // namespace

BXKTableView::BXKTableView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  verticalScrollBar()->setSingleStep(kScrollStep);
}

void BXKTableView::setDataSource(BXKTableViewDataSource* dataSource) { dataSource_ = dataSource; }

void BXKTableView::setDelegate(BXKTableViewDelegate* delegate) { delegate_ = delegate; }

void BXKTableView::reloadData() {
  releaseAllRows();
  heights_.clear();
  tops_.clear();
  const int count = dataSource_ ? std::max(0, dataSource_->numberOfRows(*this)) : 0;
  int top = 0;
  for (int row = 0; row < count; ++row) {
    const int height = std::max(0, dataSource_->heightOfRow(*this, row));
    tops_.push_back(top);
    heights_.push_back(height);
    top += height;
  }
  if (selectedRow_ >= count) selectedRow_ = -1;
  updateScrollRange();
  layoutRows();
}

void BXKTableView::insertRowsAtEnd(int count) {
  if (!dataSource_ || count <= 0) return;
  for (int added = 0; added < count; ++added) {
    const int row = numberOfRows();
    const int top = contentHeight();
    const int height = std::max(0, dataSource_->heightOfRow(*this, row));
    tops_.push_back(top);
    heights_.push_back(height);
  }
  updateScrollRange();
  layoutRows();
}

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

int BXKTableView::rowAtContentY(int y) const {
  if (y < 0 || y >= contentHeight()) return -1;
  const auto after = std::upper_bound(tops_.begin(), tops_.end(), y);
  return static_cast<int>(after - tops_.begin()) - 1;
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

void BXKTableView::scrollContentsBy(int /*dx*/, int /*dy*/) { layoutRows(); }

void BXKTableView::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  const int row = rowAtContentY(event->position().toPoint().y() + verticalScrollBar()->value());
  if (row < 0) return;
  if (delegate_ && !delegate_->shouldSelectRow(*this, row)) return;
  selectRow(row);
}

void BXKTableView::updateScrollRange() {
  QScrollBar& bar = *verticalScrollBar();
  bar.setPageStep(viewport()->height());
  bar.setRange(0, std::max(0, contentHeight() - viewport()->height()));
}

// Keeps widgets for the visible rows and one screen above and below them.
void BXKTableView::layoutRows() {
  const int screen = viewport()->height();
  const int top = verticalScrollBar()->value();
  const int first = std::max(0, rowAtContentY(std::max(0, top - screen)));
  int last = rowAtContentY(top + 2 * screen);
  if (last < 0) last = numberOfRows() - 1;
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (it->first < first || it->first > last) {
      releaseRow(it->second);
      it = rows_.erase(it);
    } else {
      ++it;
    }
  }
  for (int row = first; row <= last && numberOfRows() > 0; ++row) {
    if (BXKTableRowView* view = rowViewAtRow(row, true)) placeRow(row, *view);
  }
}

void BXKTableView::placeRow(int row, BXKTableRowView& view) const {
  view.setGeometry(0, tops_[row] - verticalScrollBar()->value(), viewport()->width(),
                   heights_[row]);
}

BXKTableRowView* BXKTableView::makeRow(int row) {
  if (!dataSource_) return nullptr;
  std::unique_ptr<BXKTableRowView> made = dataSource_->rowView(*this, row);
  if (!made) return nullptr;
  BXKTableRowView* const view = made.release();
  view->setParent(viewport());
  if (row == selectedRow_) view->setSelected(true);
  placeRow(row, *view);
  view->show();
  rows_[row] = view;
  return view;
}

// Later, not now: the row may be inside one of its own event handlers.
void BXKTableView::releaseRow(const QPointer<BXKTableRowView>& view) {
  if (!view) return;
  view->hide();
  view->deleteLater();
}

void BXKTableView::releaseAllRows() {
  for (const auto& [row, view] : rows_) releaseRow(view);
  rows_.clear();
}

void BXKTableView::changeSelection(int row) {
  if (row == selectedRow_) return;
  if (BXKTableRowView* old = rowViewAtRow(selectedRow_, false)) old->setSelected(false);
  selectedRow_ = row;
  if (BXKTableRowView* now = rowViewAtRow(row, false)) now->setSelected(true);
  if (delegate_) delegate_->selectionDidChange(*this);
}

int BXKTableView::contentHeight() const {
  return tops_.empty() ? 0 : tops_.back() + heights_.back();
}
