/*
 * Builds one row of a join list from its form and turns a press of its button into a notification
 * that carries the row. The Kind given to the constructor supplies the title key and the
 * notification, so the subclasses differ only in those. The look is set once at construction and
 * again after each paint of the base row.
 */
#include "app/channels/JoinCellView.h"

#include <QLabel>
#include <QPushButton>
#include <QVariant>

#include "app/kit/Additions/StringAddition.h"
#include "app/kit/Constants.h"
#include "app/kit/ScreenNotificationCenter.h"
#include "app/kit/Views/LabelTruncation.h"
#include "app/sessions/SessionRowLook.h"
#include "ui_JoinCellView.h"

JoinCellView::JoinCellView(const Kind& kind, QWidget* parent)
    : BXKTableRowView(parent), kind_(kind), ui_(std::make_unique<Ui::JoinCellView>()) {
  ui_->setupUi(this);
  LabelTruncation::install(*ui_->nameLabel);
  LabelTruncation::install(*ui_->createdInfoLabel);
  connect(ui_->_joinButton, &QPushButton::clicked, this, &JoinCellView::joinButtonDidClick);
  applyLook();
}

// Defaulted here, where the form class is complete: unique_ptr needs the full type to delete it.
JoinCellView::~JoinCellView() = default;

QLabel* JoinCellView::nameLabel() const { return ui_->nameLabel; }

QLabel* JoinCellView::createdInfoLabel() const { return ui_->createdInfoLabel; }

QWidget* JoinCellView::splitLine() const { return ui_->splitLine; }

QPushButton* JoinCellView::joinButton() const { return ui_->_joinButton; }

void JoinCellView::joinButtonDidClick() {
  // The receiver casts the object back to a row and reads its conversation ID.
  ScreenNotificationCenter::defaultCenter().post(kind_.clickNotification(),
                                                 QVariant::fromValue<QObject*>(this));
}

void JoinCellView::paintEvent(QPaintEvent* event) {
  BXKTableRowView::paintEvent(event);
  applyLook();
}

// Both setters leave an unchanged value alone, so a paint causes no repaint.
void JoinCellView::applyLook() {
  session_row_look::setFillColor(ui_->splitLine, joinListSplitLineColor());
  ui_->_joinButton->setText(bxk::literalTitle(qtTrId(kind_.joinTitleKey)));
}
