/*
 * Shows a title label over an optional hover fill and turns a mouse press into the triggering of a
 * menu action. Entering and leaving set and clear hoverColor_, which paintEvent reads. layoutTitle
 * runs at construction and on each resize, applying the stored font again. A press finds its
 * action by searching the parent menu for the one whose default widget is this view.
 */
#include "app/kit/Views/BXKMenuItemView.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWidgetAction>
#include <memory>

#include "app/kit/Views/BXKLabel.h"

namespace {

QFont systemFontOf14(const QWidget& widget) {
  QFont font = widget.font();
  font.setPixelSize(14);
  return font;
}

// The item of `menu` that shows `view`, if any.
QWidgetAction* enclosingMenuItem(const QMenu& menu, const QWidget& view) {
  for (QAction* const action : menu.actions()) {
    auto* const item = qobject_cast<QWidgetAction*>(action);
    if (item != nullptr && item->defaultWidget() == &view) return item;
  }
  return nullptr;
}

}  // namespace

BXKMenuItemView::BXKMenuItemView(QWidget* parent)
    : QWidget(parent), titleFont_(systemFontOf14(*this)) {
  // Parented to this view, which deletes it; layoutTitle needs it to exist.
  titleLabel_ = std::make_unique<BXKLabel>(this).release();
  layoutTitle();
}

void BXKMenuItemView::setTitleFont(const QFont& font) {
  // Stored as well as applied, because the next resize sets the label's font from this field.
  titleFont_ = font;
  titleLabel_->setFont(font);
}

void BXKMenuItemView::setTitle(const QString& title) {
  title_ = title;
  titleLabel_->setText(title);
}

void BXKMenuItemView::paintEvent(QPaintEvent* /*event*/) {
  if (!hoverColor_) return;
  QPainter painter(this);
  painter.fillRect(rect(), *hoverColor_);
}

void BXKMenuItemView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutTitle();
}

void BXKMenuItemView::layoutTitle() {
  titleLabel_->setGeometry(rect());
  // The label must not fill its background, or it would cover the hover colour painted beneath it.
  titleLabel_->setAutoFillBackground(false);
  titleLabel_->setAlignment(Qt::AlignCenter);
  titleLabel_->setFont(titleFont_);
}

void BXKMenuItemView::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  hoverColor_ = QColor(217, 240, 240);
  update();
}

void BXKMenuItemView::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  hoverColor_.reset();
  update();
}

// Kept here: handed on, the press would reach the menu, which acts on its
// own items.
void BXKMenuItemView::mousePressEvent(QMouseEvent* event) {
  event->accept();
  auto* const menu = qobject_cast<QMenu*>(parentWidget());
  if (menu == nullptr) return;
  QWidgetAction* const item = enclosingMenuItem(*menu, *this);
  if (item == nullptr) return;
  // The menu is hidden before the action runs, so whatever the action opens does not compete with
  // an open menu.
  menu->hide();
  item->trigger();
}
