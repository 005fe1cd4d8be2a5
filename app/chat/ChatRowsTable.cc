#include "app/chat/ChatRowsTable.h"

#include <QScrollBar>
#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "app/chat/BXKChatData.h"
#include "app/chat/ChatCellFactory.h"
#include "app/chat/MessageLinkKeys.h"
#include "app/kit/UnseenNews.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/Views/ScrollRefreshScrollView.h"
#include "cocoa/BXCEntity.h"
#include "cocoa/Chat/BXCMessage.h"

namespace {

constexpr int kSectionHeaderRowHeight = 40;
constexpr int kRowBelowContent = 25;
constexpr int kEmptyRowHeight = 1;

// Rows that show a file, whose selection opens its detail as the file's
// name does; a row that says it cannot show its message offers no file.
const std::set<BXCMessageRowKind> kFileRowKinds = {BXCMessageRowKindImage, BXCMessageRowKindFile,
                                                   BXCMessageRowKindDocument,
                                                   BXCMessageRowKindComment};

}  // namespace

ChatRowsTable::ChatRowsTable(std::shared_ptr<BXKChatDataDelegate> rowDelegate,
                             EntitySelected entitySelected)
    : cellFactory_(std::make_unique<ChatCellFactory>([self = QPointer(this)] {
        if (self && self->table_) self->table_->reloadData();
      })),
      rows_(std::make_unique<ChatRows>(static_cast<ChatRowsDelegate&>(*this),
                                       std::move(rowDelegate))),
      entitySelected_(std::move(entitySelected)) {}

ChatRowsTable::~ChatRowsTable() {
  if (!table_) return;
  table_->setDataSource(nullptr);
  table_->setDelegate(nullptr);
}

void ChatRowsTable::attach(BXKTableView& table, ScrollRefreshScrollView& scrollView) {
  table.setDataSource(this);
  table.setDelegate(this);
  table_ = &table;
  scrollView_ = &scrollView;
  viewport_ = scrollView.viewport();
  // The table owns it as its child.
  new MessageLinkKeys(table);
  keepToNewestWhileThere();
}

// The view keeps to the newest row while the user leaves it there, also as
// rows and the pane change size after the conversation opened.
void ChatRowsTable::keepToNewestWhileThere() {
  QScrollBar* const bar = scrollView_->verticalScrollBar();
  connect(bar, &QAbstractSlider::actionTriggered, this,
          [this, bar] { followsNewest_ = bar->sliderPosition() >= bar->maximum(); });
  connect(bar, &QAbstractSlider::rangeChanged, this, [this, bar](int, int maximum) {
    if (followsNewest_) bar->setValue(maximum);
  });
}

void ChatRowsTable::rowsWillShowMessages(const ChatRows::Messages& messages) {
  cellFactory_->lookUpSenders(messages);
}

void ChatRowsTable::rowsDidReload() {
  if (!table_) return;
  table_->reloadData();
  fitTable();
}

void ChatRowsTable::mergeOlderMessages(const ChatRows::Messages& page) {
  rows_->mergeOlderPage(page);
  if (scrollView_) scrollView_->scrollRefreshEnded();
}

void ChatRowsTable::rowsWillAddOlderPage() { followsNewest_ = false; }

void ChatRowsTable::rowsDidMergeOlderPage(int row) { scrollRowToVisible(row); }

// The rows there stay as they are and so does what the user looks at.
void ChatRowsTable::rowsDidInsertAbove(int count, bool removedFirstHeader) {
  if (!table_ || !scrollView_) return;
  QScrollBar& bar = *scrollView_->verticalScrollBar();
  const int heightBefore = table_->contentHeight();
  const int place = bar.value();
  table_->beginUpdates();
  if (removedFirstHeader) table_->removeRows(0, 1);
  table_->insertRows(0, count);
  fitTable();
  bar.setValue(place + table_->contentHeight() - heightBefore);
  table_->endUpdates();
}

int ChatRowsTable::numberOfRows(BXKTableView& /*tableView*/) {
  return static_cast<int>(rows_->rows().size());
}

std::unique_ptr<BXKTableRowView> ChatRowsTable::rowView(BXKTableView& tableView, int row) {
  if (row < 0 || row >= numberOfRows(tableView)) return nullptr;
  return cellFactory_->chatCellWithChatData(rows_->rows()[static_cast<size_t>(row)]);
}

int ChatRowsTable::heightOfRow(BXKTableView& tableView, int row) {
  if (row < 0 || row >= numberOfRows(tableView)) return 0;
  const auto& data = rows_->rows()[static_cast<size_t>(row)];
  if (data->isSectionHeader()) return kSectionHeaderRowHeight;
  const std::optional<int> content = data->contentHeight();
  return content ? *content + kRowBelowContent : kEmptyRowHeight;
}

void ChatRowsTable::selectionDidChange(BXKTableView& tableView) {
  const int row = tableView.selectedRow();
  if (row < 0 || row >= numberOfRows(tableView)) return;
  tableView.deselectAll();
  const auto& data = rows_->rows()[static_cast<size_t>(row)];
  const auto& message = data->message();
  if (!message || !kFileRowKinds.count(data->rowKind())) return;
  if (const auto entity = message->entity()) entitySelected_(entity);
}

// A screen reader hears of arrivals from their announcement, not from the view
// following each slice of a burst down.
void ChatRowsTable::rowsDidAppend(int count) {
  if (!table_ || !scrollView_) return;
  const UnseenNews quiet(*scrollView_);
  table_->insertRowsAtEnd(count);
  fitTable();
  scrollToEnd();
}

// Rows among the others leave what the user reads where it is, unless the
// user keeps to the newest.
void ChatRowsTable::rowsDidInsert(int row, int count) {
  if (!table_ || !scrollView_) return;
  const UnseenNews quiet(*scrollView_);
  QScrollBar& bar = *scrollView_->verticalScrollBar();
  const int place = bar.value();
  const bool above = table_->rectOfRow(row).top() < place;
  const int heightBefore = table_->contentHeight();
  table_->beginUpdates();
  table_->insertRows(row, count);
  fitTable();
  if (followsNewest_) {
    scrollToEnd();
  } else if (above) {
    bar.setValue(place + table_->contentHeight() - heightBefore);
  }
  table_->endUpdates();
}

void ChatRowsTable::rowContentDidChange(const BXKChatData& chatData) {
  if (const std::optional<int> row = rows_->rowOf(chatData)) rowDidChange(*row);
}

// A row above what the user looks at moves it by as much as the row grew.
void ChatRowsTable::rowDidChange(int row) {
  if (!table_ || !scrollView_) return;
  QScrollBar& bar = *scrollView_->verticalScrollBar();
  const int place = bar.value();
  const bool above = table_->rectOfRow(row).top() < place;
  const int heightBefore = table_->contentHeight();
  table_->beginUpdates();
  table_->reloadRows(row, 1);
  fitTable();
  if (above && !followsNewest_) bar.setValue(place + table_->contentHeight() - heightBefore);
  table_->endUpdates();
}

void ChatRowsTable::fitTable() {
  if (!table_ || !viewport_) return;
  const QWidget& viewport = *viewport_;
  table_->resize(viewport.width(), std::max(viewport.height(), table_->contentHeight()));
}

void ChatRowsTable::scrollToEnd() {
  if (!scrollView_) return;
  followsNewest_ = true;
  QScrollBar& bar = *scrollView_->verticalScrollBar();
  bar.setValue(bar.maximum());
}

void ChatRowsTable::scrollRowToVisible(int row) {
  if (!table_ || !scrollView_) return;
  const QRect rect = table_->rectOfRow(row);
  if (rect.isNull()) return;
  scrollView_->ensureVisible(0, rect.center().y(), 0, (rect.height() + 1) / 2);
}
