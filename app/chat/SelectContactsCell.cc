/*
 * Sets up a row from its generated form and hands out the labels for the caller to fill. The
 * highlight is a flag of the row's own, painted as a plain fill behind the labels.
 */
#include "app/chat/SelectContactsCell.h"

#include <QPainter>

#include "app/kit/Additions/ColorAddition.h"
#include "app/kit/Views/LabelTruncation.h"
#include "ui_SelectContactsCell.h"

namespace {

constexpr uint32_t kHighlightColor = 0xEDEDED;

}  // namespace

SelectContactsCell::SelectContactsCell(QWidget* parent)
    : BXKTableRowView(parent), ui_(std::make_unique<Ui::select_contacts_cell>()) {
  ui_->setupUi(this);
  LabelTruncation::install(*ui_->nameLabel);
}

// Defined here because the form class is complete only in this file, and `unique_ptr` needs that
// to delete it.
SelectContactsCell::~SelectContactsCell() = default;

QLabel* SelectContactsCell::avatarImageView() const { return ui_->avatarImageView; }
QLabel* SelectContactsCell::nameLabel() const { return ui_->nameLabel; }
QLabel* SelectContactsCell::usernameLabel() const { return ui_->usernameLabel; }

void SelectContactsCell::setHighlighted(bool highlighted) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  update();
}

void SelectContactsCell::paintEvent(QPaintEvent*) {
  if (!highlighted_) return;
  QPainter painter(this);
  painter.fillRect(rect(), bxk::colorWithHexRGB(kHighlightColor));
}
