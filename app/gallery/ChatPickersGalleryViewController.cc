/*
 * Fills a page with a table of mention rows and an emoji picker, with no session behind them. The
 * controller is the table's data source: setupUi registers it, viewDidLoad asks for a reload, and
 * the table then calls back for the row count, the height and a new cell per row, each answered
 * from members_.
 */
#include "app/gallery/ChatPickersGalleryViewController.h"

#include <QPixmap>

#include "app/chat/EmojiViewController.h"
#include "app/chat/SelectContactsCell.h"
#include "app/chat/SelectContactsViewController.h"
#include "app/kit/Additions/ColorAddition.h"
#include "app/kit/Views/BXKTableView.h"
#include "ui_ChatPickersGalleryViewController.h"

ChatPickersGalleryViewController::ChatPickersGalleryViewController()
    : ui_(std::make_unique<Ui::ChatPickersGalleryViewController>()),
      emojiPicker_(std::make_unique<EmojiViewController>()),
      members_({{QStringLiteral("Ann"), 0x5FA8D3},
                {QStringLiteral("Anna Karlsson"), 0xE07A5F},
                {QStringLiteral("Andrés"), 0x81B29A},
                {QStringLiteral("Anouk"), 0xF2CC8F}}) {}

ChatPickersGalleryViewController::~ChatPickersGalleryViewController() {
  // The table must not call back into a source that is going away. Before setupUi has run the ui_
  // pointers are unset, hence the test.
  if (isViewLoaded()) ui_->mentionTableView->setDataSource(nullptr);
}

void ChatPickersGalleryViewController::setupUi(QWidget* root) {
  ui_->setupUi(root);
  ui_->mentionPopup->setAttribute(Qt::WA_StyledBackground);
  // The selector names the popup by its object name, so the border is not passed on to the widgets
  // inside it.
  ui_->mentionPopup->setStyleSheet(
      QStringLiteral("#mentionPopup { background: white; border: 1px solid lightgray;"
                     " border-radius: 3px; }"));
  ui_->mentionTableView->setDataSource(this);
}

void ChatPickersGalleryViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  ui_->mentionTableView->reloadData();
  ui_->emojiLayout->addWidget(emojiPicker_->view());
}

int ChatPickersGalleryViewController::numberOfRows(BXKTableView&) {
  return static_cast<int>(members_.size());
}

int ChatPickersGalleryViewController::heightOfRow(BXKTableView&, int) {
  return SelectContactsViewController::kRowPitch;
}

std::unique_ptr<BXKTableRowView> ChatPickersGalleryViewController::rowView(BXKTableView&, int row) {
  auto cell = std::make_unique<SelectContactsCell>();
  // at() throws for a row outside the list, and a negative row becomes a huge index and throws
  // too.
  const Member& member = members_.at(static_cast<size_t>(row));
  cell->nameLabel()->setText(member.displayName);
  QPixmap avatar(SelectContactsViewController::kRowHeight,
                 SelectContactsViewController::kRowHeight);
  // A new QPixmap has undefined contents, so the fill is what makes the square a plain colour.
  avatar.fill(bxk::colorWithHexRGB(member.avatarColour));
  cell->avatarImageView()->setPixmap(avatar);
  cell->setHighlighted(row == 0);
  return cell;
}
