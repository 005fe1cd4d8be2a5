#include "app/chat/ChatRowsTable.h"

#include <QDateTime>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <utility>

#include "app/chat/BXKChatData.h"
#include "app/chat/ChatCellFactory.h"
#include "app/chat/MessageLinkKeys.h"
#include "app/kit/TeamNames.h"
#include "app/kit/UnseenNews.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/Views/ScrollRefreshScrollView.h"
#include "cocoa/BXCEntity.h"
#include "cocoa/Chat/BXCMessage.h"

namespace {

constexpr int kSectionHeaderRowHeight = 40;
constexpr int kRowBelowContent = 25;
constexpr int kEmptyRowHeight = 1;
// Far inside what a millisecond count holds.
constexpr double kLatestDaySeconds = 1e13;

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
  // The sender lines ask the team's names as they are made.
  TeamNames::onChange(this, [this] {
    if (table_) table_->reloadData();
  });
}

// The view keeps to the newest row while the user leaves it there, also as
// rows and the pane change size after the conversation opened. Whatever
// moves the view off the end leaves it: the keyboard bringing a row or a link
// into view moves it without a scroll action, and a row laid out later would
// otherwise throw the reader back to the end.
void ChatRowsTable::keepToNewestWhileThere() {
  QScrollBar* const bar = scrollView_->verticalScrollBar();
  connect(bar, &QAbstractSlider::actionTriggered, this,
          [this, bar] { followsNewest_ = bar->sliderPosition() >= bar->maximum(); });
  connect(bar, &QAbstractSlider::rangeChanged, this, [this, bar](int, int maximum) {
    if (followsNewest_) bar->setValue(maximum);
  });
  connect(bar, &QAbstractSlider::valueChanged, this, [this, bar](int value) {
    if (value < bar->maximum()) followsNewest_ = false;
    rememberReadingPlace();
  });
}

void ChatRowsTable::rememberReadingPlace() {
  if (!table_ || !scrollView_) return;
  const int top = scrollView_->verticalScrollBar()->value();
  const QRect view(0, top, 1, viewport_ ? viewport_->height() : 0);
  const int current = table_->currentRow();
  const bool currentShown = table_->rectOfRow(current).intersects(view);
  int row = currentShown ? current : table_->rowAtContentY(top);
  if (row < 0) return;
  // A day's header goes up with the day as older messages come: its first
  // message below it stays.
  const auto& rows = rows_->rows();
  if (static_cast<size_t>(row) + 1 < rows.size() &&
      rows[static_cast<size_t>(row)]->isSectionHeader() && row + 1 < table_->numberOfRows() &&
      table_->rectOfRow(row + 1).intersects(view)) {
    ++row;
  }
  readingPlace_ = ReadingPlace{identityOfRow(*table_, row), table_->rectOfRow(row).top() - top};
}

bool ChatRowsTable::restoreReadingPlace() {
  const std::optional<ReadingPlace> place = readingPlace_;
  if (!table_ || !scrollView_ || followsNewest_ || !place || place->identity.isEmpty()) {
    return false;
  }
  for (int row = 0; row < table_->numberOfRows(); ++row) {
    if (identityOfRow(*table_, row) != place->identity) continue;
    scrollView_->verticalScrollBar()->setValue(table_->rectOfRow(row).top() - place->offset);
    return true;
  }
  return false;
}

void ChatRowsTable::rowsWillShowMessages(const ChatRows::Messages& messages) {
  cellFactory_->lookUpSenders(messages);
}

void ChatRowsTable::rowsDidReload() {
  if (!table_) return;
  const std::optional<ReadingPlace> place = readingPlace_;
  table_->reloadData();
  fitTable();
  readingPlace_ = place;
  restoreReadingPlace();
  rememberReadingPlace();
}

void ChatRowsTable::mergeOlderMessages(const ChatRows::Messages& page) {
  rows_->mergeOlderPage(page);
  if (scrollView_) scrollView_->scrollRefreshEnded();
}

void ChatRowsTable::rowsWillAddOlderPage() {
  followsNewest_ = false;
  rememberReadingPlace();
}

// The message read before stays where it was; without one, the message that
// was first before the page comes into view.
void ChatRowsTable::rowsDidMergeOlderPage(int row) {
  if (!readingPlace_ || readingPlace_->identity.isEmpty() || !restoreReadingPlace())
    scrollRowToVisible(row);
}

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

// A message by its id (its client's id while it is being sent), a day
// header by its day: a page merged above moves both down.
QString ChatRowsTable::identityOfRow(BXKTableView& tableView, int row) {
  if (row < 0 || row >= numberOfRows(tableView)) return {};
  const auto& data = rows_->rows()[static_cast<size_t>(row)];
  if (data->isSectionHeader()) {
    // A date no calendar holds (a message's time from a hostile peer) is its
    // own day.
    const double seconds = data->date();
    if (!std::isfinite(seconds) || std::abs(seconds) > kLatestDaySeconds)
      return QStringLiteral("day ") + QString::number(seconds);
    const QDate day = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000)).date();
    return QStringLiteral("day ") + day.toString(Qt::ISODate);
  }
  const auto& message = data->message();
  if (!message) return {};
  const std::string& id =
      message->messageID().empty() ? message->clientMessageID() : message->messageID();
  return id.empty() ? QString() : QStringLiteral("message ") + QString::fromStdString(id);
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
