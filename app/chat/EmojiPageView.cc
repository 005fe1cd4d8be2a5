/*
 * Shows a list of emoji as a grid of flat buttons and reports the one pressed to the delegate. The
 * long setButtonTexts stores the frame and grid first, because createButton works out each new
 * button's place from them. Buttons are kept in a vector whose index gives the place in the grid,
 * and the event filter uses the same index to move the focus with the arrows.
 */
#include "app/chat/EmojiPageView.h"

#include <QFont>
#include <QKeyEvent>
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/kit/Additions/UnicodeNames.h"

namespace {

const char kEmojiFontFamily[] = "Noto Color Emoji";

// The cell widened to whole pixels: origin down, far edges up.
QRect wholePixels(double x, double y, double width, double height) {
  // With x 38.75 and width 35 the cell runs from 38 to 74, so it is 36 wide and cuts nothing off.
  const int left = static_cast<int>(std::floor(x));
  const int top = static_cast<int>(std::floor(y));
  const int right = static_cast<int>(std::ceil(x + width));
  const int bottom = static_cast<int>(std::ceil(y + height));
  return QRect(left, top, right - left, bottom - top);
}

}  // namespace

EmojiPageView::EmojiPageView(QWidget* parent) : BXKView(parent) {}

void EmojiPageView::focusFirstButton() {
  // isVisible() is also false while a parent is hidden, so a call before the page is on screen
  // does nothing.
  if (!buttons_.empty() && buttons_.front()->isVisible()) buttons_.front()->setFocus();
}

// The arrows move through the grid; only the first button is in the Tab
// order, so that Tab leaves the page at once.
bool EmojiPageView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return BXKView::eventFilter(watched, event);
  const auto found = std::find(buttons_.begin(), buttons_.end(), watched);
  if (found == buttons_.end()) return BXKView::eventFilter(watched, event);
  // With 8 columns, index 10 goes to 9, 11, 2 or 18 for Left, Right, Up and Down. Left from 8 goes
  // to 7, the end of the row above.
  const int index = static_cast<int>(found - buttons_.begin());
  const int columns = std::max(1, columns_);
  int next = index;
  switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Left:
      next = index - 1;
      break;
    case Qt::Key_Right:
      next = index + 1;
      break;
    case Qt::Key_Up:
      next = index - columns;
      break;
    case Qt::Key_Down:
      next = index + columns;
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      (*found)->click();
      return true;
    default:
      return BXKView::eventFilter(watched, event);
  }
  // At the edge of the grid, or towards a hidden button, the focus stays put. The key is still
  // consumed, so it does not travel on to the parent widgets.
  if (next >= 0 && next < static_cast<int>(buttons_.size()) && buttons_[next]->isVisible()) {
    buttons_[next]->setFocus(Qt::TabFocusReason);
  }
  return true;
}

void EmojiPageView::setButtonTexts(const QStringList& texts, const QRect& frame,
                                   const QSize& buttonSize, int columns, int rows) {
  setGeometry(frame);
  buttonSize_ = buttonSize;
  columns_ = columns;
  rows_ = rows;
  setButtonTexts(texts);
}

void EmojiPageView::setButtonTexts(const QStringList& texts) {
  const size_t count = static_cast<size_t>(texts.size());
  // Surplus buttons are hidden, not deleted: with 40 made and 12 texts, 12 to 39 wait for a longer
  // category.
  for (size_t index = count; index < buttons_.size(); ++index) buttons_[index]->hide();
  while (buttons_.size() < count) addToViewButton(createButton(static_cast<int>(buttons_.size())));
  for (size_t index = 0; index < count; ++index) {
    buttons_[index]->setText(texts[static_cast<qsizetype>(index)]);
    // Read by its Unicode name: a screen reader knows only some emoji.
    buttons_[index]->setAccessibleName(bxk::unicodeNames(texts[static_cast<qsizetype>(index)]));
    // A child added to a parent that is already visible stays hidden until shown.
    buttons_[index]->show();
  }
}

QPushButton* EmojiPageView::createButton(int index) {
  auto button = std::make_unique<QPushButton>();
  button->setFlat(true);
  button->setFocusPolicy(index == 0 ? Qt::TabFocus : Qt::NoFocus);
  button->installEventFilter(this);
  QFont font(QString::fromLatin1(kEmojiFontFamily));
  font.setPixelSize(BUTTON_FONT_SIZE);
  button->setFont(font);
  button->setStyleSheet(
      QStringLiteral("QPushButton { border: none; padding: 0; }"
                     "QPushButton:pressed { background: #E0E0E0; }"
                     "QPushButton:focus { border: 2px solid palette(highlight); }"));
  const int columns = std::max(1, columns_);
  const int column = index % columns;
  const int row = index / columns;
  button->setGeometry(wholePixels(XMarginForButton(column), YMarginForButton(row),
                                  buttonSize_.width(), buttonSize_.height()));
  QPushButton* const raw = button.get();
  // The text is read at the click, so a retitled button reports its present emoji.
  connect(raw, &QPushButton::clicked, this, [this, raw] { emojiButtonPressed(*raw); });
  // Nothing owns the button until addToViewButton gives it a parent.
  return button.release();
}

// Spare width is shared out as one gap per column, half of it on either side. A page 300 wide with
// 8 columns of 35 has gaps of 2.5, so column 0 starts at 1.25 and column 1 at 38.75.
double EmojiPageView::XMarginForButton(int column) const {
  const int columns = std::max(1, columns_);
  const double gap = (width() - static_cast<double>(columns) * buttonSize_.width()) / columns;
  return gap / 2 + (gap + buttonSize_.width()) * column;
}

double EmojiPageView::YMarginForButton(int row) const {
  const int rows = std::max(1, rows_);
  const double gap = (height() - static_cast<double>(rows) * buttonSize_.height()) / rows;
  return gap / 2 + (gap + buttonSize_.height()) * row;
}

void EmojiPageView::addToViewButton(QPushButton* button) {
  button->setParent(this);
  buttons_.push_back(button);
}

void EmojiPageView::emojiButtonPressed(const QPushButton& button) {
  if (auto* const listener = delegate_.get()) listener->didSelectEmoji(*this, button.text());
}
