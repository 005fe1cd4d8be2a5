/*
 * Shows one comment as a table row. setComment copies the comment into the labels, starts the
 * avatar load and then builds the row's accessible name from the label texts, so the labels have
 * to be filled first. On each resize the text label is stretched down to the bottom of the row.
 */
#include "app/files/FileCommentCellView.h"

#include <QDateTime>
#include <QLabel>
#include <QStringList>

#include "app/files/FileAvatar.h"
#include "app/files/FileLabelLook.h"
#include "app/kit/Accessibility.h"
#include "app/kit/Additions/ColorAddition.h"
#include "app/kit/Additions/DateAddition.h"
#include "app/kit/Additions/StringAddition.h"
#include "cocoa/BXCComment.h"
#include "cocoa/BXCUser.h"
#include "ui_FileCommentCellView.h"

FileCommentCellView::FileCommentCellView(QWidget* parent)
    : BXKTableRowView(parent), ui_(std::make_unique<Ui::file_comment_cell>()) {
  ui_->setupUi(this);
  FileLabelLook::setTextColor(ui_->creatorLabel, bxk::colorWithHexRGB(0xCBD1D7));
  FileLabelLook::setTextColor(ui_->dateLabel, bxk::colorWithHexRGB(0xBCC6D6));
  FileLabelLook::setTextColor(ui_->contentLabel, bxk::colorWithHexRGB(0x2D3E50));
  // The comment reads as one line; its date, read apart, was a loose text of
  // the file's detail.
  for (QLabel* const label : {ui_->creatorLabel, ui_->dateLabel, ui_->contentLabel}) {
    bxk::setDecorative(*label);
  }
}

FileCommentCellView::~FileCommentCellView() = default;

void FileCommentCellView::setComment(const BXCComment& comment) {
  const std::shared_ptr<BXCUser> creator = comment.creator();
  // A missing writer sets empty strings rather than skipping the calls, so a cell filled a second
  // time does not keep the previous writer's name or tip.
  ui_->creatorLabel->setText(creator ? bxk::shownName(creator->displayName()) : QString());
  ui_->creatorLabel->setToolTip(creator ? bxk::shownNameTip(*creator) : QString());
  FileAvatar::loadInto(ui_->avatarImageView, creator);
  ui_->dateLabel->setText(
      bxk::longDateFormatter().stringFromDate(bxk::dateTimeFromSeconds(comment.createdAt())));
  ui_->contentLabel->setText(QString::fromStdString(comment.content()));
  QStringList spoken;
  for (const QLabel* const label : {ui_->creatorLabel, ui_->dateLabel, ui_->contentLabel}) {
    // Empty labels are left out so that no stray separator is spoken: with a blank name the line
    // starts at the date, not with a comma.
    if (!label->text().isEmpty()) spoken.append(label->text());
  }
  setAccessibleName(spoken.join(QStringLiteral(", ")));
}

QLabel* FileCommentCellView::avatarImageView() const { return ui_->avatarImageView; }
QLabel* FileCommentCellView::creatorLabel() const { return ui_->creatorLabel; }
QLabel* FileCommentCellView::dateLabel() const { return ui_->dateLabel; }
QLabel* FileCommentCellView::contentLabel() const { return ui_->contentLabel; }

// The text takes whatever height the row was given below the name line.
void FileCommentCellView::resizeEvent(QResizeEvent* event) {
  BXKTableRowView::resizeEvent(event);
  QLabel& content = *ui_->contentLabel;
  // A row 90 high with the text starting at 30 gives it 60; a row 20 high would give -10, which
  // the max turns into 0.
  content.setGeometry(content.x(), content.y(), content.width(),
                      std::max(0, height() - content.y()));
}
