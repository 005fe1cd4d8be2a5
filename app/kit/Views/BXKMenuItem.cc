/*
 * Builds a widget action around a fixed-size view that is created first, without a parent, then
 * handed to the action. The title goes to both the view and the action, while the font is kept in
 * both and changed through setTitleFont.
 */
#include "app/kit/Views/BXKMenuItem.h"

#include <memory>

#include "app/kit/Additions/StringAddition.h"
#include "app/kit/Views/BXKMenuItemView.h"

namespace {

BXKMenuItemView* makeItemView(const QString& title) {
  auto view = std::make_unique<BXKMenuItemView>();
  view->setGeometry(0, 0, BXKMenuItem::kViewWidth, BXKMenuItem::kViewHeight);
  view->setFixedSize(BXKMenuItem::kViewWidth, BXKMenuItem::kViewHeight);
  view->setTitle(title);
  return view.release();
}

}  // namespace

BXKMenuItem::BXKMenuItem(const QString& title, const QKeySequence& keyEquivalent, QObject* parent)
    : QWidgetAction(parent), itemView_(makeItemView(title)) {
  // Taken from the view so that titleFont() agrees with what is drawn before any font is set.
  titleFont_ = itemView_->titleFont();
  setText(bxk::literalTitle(title));
  setShortcut(keyEquivalent);
  setDefaultWidget(itemView_);  // the item owns its view from here
}

void BXKMenuItem::setTitleFont(const QFont& font) {
  titleFont_ = font;
  itemView_->setTitleFont(font);
}
