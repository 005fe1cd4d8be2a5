/*
 * Shows the conversation list's row types in one table, with the page itself as the table's data
 * source. The constructor describes each row by an identifier, a height and a filler function.
 * When the table asks for a row, the factory makes the view for the identifier and the filler then
 * gives it its contents. Identifier and filler must therefore agree on the cell class.
 */
#include "app/gallery/SessionRowsGalleryViewController.h"

#include <QApplication>
#include <QEnterEvent>

#include "app/kit/Additions/ColorAddition.h"
#include "app/kit/Constants.h"
#include "app/sessions/SessionChannelCellView.h"
#include "app/sessions/SessionGroupCellView.h"
#include "app/sessions/SessionHeaderCellView.h"
#include "app/sessions/SessionIMCellView.h"
#include "app/sessions/SessionRowViewFactory.h"
#include "ui_SessionRowsGalleryViewController.h"

namespace {

constexpr int kSearchHeight = 28;
constexpr int kHeaderHeight = 63;
constexpr int kSessionHeight = 36;
// Counts from 0 in rows_, so this is #general; adding a row above it means changing this number.
constexpr int kSelectedRow = 2;
// Hovered before their first paint, rows know their type only if given.
constexpr BXCChannelType kChannelType = BXCChannelTypeChannel;

// What the window system sends as the pointer comes over a row.
void hover(QWidget& row) {
  const QPointF at(2, 2);
  QEnterEvent event(at, at, at);
  QApplication::sendEvent(&row, &event);
}

QPixmap avatarOfColour(uint32_t rgb) {
  QPixmap picture(48, 48);
  picture.fill(bxk::colorWithHexRGB(rgb));
  return picture;
}

// The title is captured by value because the filler runs later, when the table asks for the row. A
// cell of another class makes the dynamic_cast throw std::bad_cast.
std::function<void(BXKTableRowView&)> header(const QString& title) {
  return [title](BXKTableRowView& row) {
    dynamic_cast<SessionHeaderCellView&>(row).titleLabel()->setText(title);
  };
}

std::function<void(BXKTableRowView&)> channelRow(const QString& name, uint64_t unread,
                                                 uint64_t allUnread, bool hovered) {
  return [=](BXKTableRowView& row) {
    auto& cell = dynamic_cast<SessionChannelCellView&>(row);
    cell.sessionNameLabel()->setText(name);
    // The name doubles as the session id, which keeps the rows distinct without any real sessions.
    cell.setSessionID(name);
    cell.setSessionType(kChannelType);
    cell.setNumUnread(unread);
    cell.setNumAllUnread(allUnread);
    // The hover comes last, because the cell needs its type and counts by the time the enter event
    // arrives.
    if (hovered) hover(cell);
  };
}

std::function<void(BXKTableRowView&)> im(const QString& name, uint64_t unread, BXCStatusType status,
                                         uint32_t avatarColour, bool hovered) {
  // Copies every argument, including the colour from which the avatar is drawn anew each time the
  // row is made.
  return [=](BXKTableRowView& row) {
    auto& cell = dynamic_cast<SessionIMCellView&>(row);
    cell.nameLabel()->setText(name);
    cell.avatarImageView()->setPixmap(avatarOfColour(avatarColour));
    cell.setSessionID(name);
    cell.setNumUnread(unread);
    cell.setStatus(status);
    if (hovered) hover(cell);
  };
}

}  // namespace

SessionRowsGalleryViewController::SessionRowsGalleryViewController()
    : ui_(std::make_unique<Ui::SessionRowsGalleryViewController>()),
      rows_({
          {QStringLiteral("SessionSearchView"), kSearchHeight, [](BXKTableRowView&) {}},
          {QStringLiteral("session_header_cell"), kHeaderHeight, header(QStringLiteral("STARRED"))},
          {QStringLiteral("session_channel_cell"), kSessionHeight,
           channelRow(QStringLiteral("#general"), 0, 0, false)},
          {QStringLiteral("session_im_cell"), kSessionHeight,
           im(QStringLiteral("Ada"), 2, BXCStatusTypeOnline, 0x5FA8D3, true)},
          {QStringLiteral("session_header_cell"), kHeaderHeight,
           header(QStringLiteral("CHANNELS"))},
          {QStringLiteral("session_channel_cell"), kSessionHeight,
           channelRow(QStringLiteral("#design"), 12, 30, false)},
          {QStringLiteral("session_channel_cell"), kSessionHeight,
           channelRow(QStringLiteral("#random"), 0, 0, true)},
          {QStringLiteral("session_header_cell"), kHeaderHeight,
           header(QStringLiteral("DIRECT MESSAGES"))},
          {QStringLiteral("session_im_cell"), kSessionHeight,
           im(QStringLiteral("Bob"), 1234, BXCStatusTypeBusy, 0xE0A458, false)},
          {QStringLiteral("session_im_cell"), kSessionHeight,
           im(QStringLiteral("<b>Carol</b>"), 0, BXCStatusTypeAway, 0x8E7CC3, false)},
          {QStringLiteral("session_header_cell"), kHeaderHeight,
           header(QStringLiteral("PRIVATE GROUPS"))},
          {QStringLiteral("session_group_cell"), kSessionHeight,
           [](BXKTableRowView& row) {
             auto& cell = dynamic_cast<SessionGroupCellView&>(row);
             cell.nameLabel()->setText(QStringLiteral("ops-team"));
             cell.setSessionID(QStringLiteral("ops-team"));
             // This cell is filled in place, as it is the only group row; the hover again follows
             // the data.
             cell.setNumAllUnread(4);
             hover(cell);
           }},
      }) {}

SessionRowsGalleryViewController::~SessionRowsGalleryViewController() {
  // The table still points at this object, so it is detached before rows_ and the base part go.
  // Without a loaded view setupUi has not run and ui_->tableView must not be touched.
  if (isViewLoaded()) ui_->tableView->setDataSource(nullptr);
}

void SessionRowsGalleryViewController::setupUi(QWidget* root) { ui_->setupUi(root); }

void SessionRowsGalleryViewController::viewDidLoad() {
  QPalette palette = view()->palette();
  palette.setColor(QPalette::Window, sidebarBackgroundColor());
  view()->setPalette(palette);
  view()->setAutoFillBackground(true);
  // The order matters: the reload asks the data source for its rows, and a row can be selected
  // only once the table knows of it.
  ui_->tableView->setDataSource(this);
  ui_->tableView->reloadData();
  ui_->tableView->selectRow(kSelectedRow);
}

int SessionRowsGalleryViewController::numberOfRows(BXKTableView& /*tableView*/) {
  return static_cast<int>(rows_.size());
}

std::unique_ptr<BXKTableRowView> SessionRowsGalleryViewController::rowView(
    BXKTableView& /*tableView*/, int row) {
  // The row must lie between 0 and numberOfRows() - 1, as the index is not checked. An identifier
  // unknown to the factory gives null, which is passed on unfilled.
  std::unique_ptr<BXKTableRowView> view =
      SessionRowViewFactory::rowViewWithIdentifier(rows_[row].identifier);
  if (view) rows_[row].fill(*view);
  return view;
}

// Reads the same entry as rowView, so height and contents stay in step when rows_ is reordered.
int SessionRowsGalleryViewController::heightOfRow(BXKTableView& /*tableView*/, int row) {
  return rows_[row].height;
}
