#include "app/kit/ViewController/InWindowSheet.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QShortcut>
#include <QWidget>
#include <memory>

#include "app/kit/Accessibility.h"
#include "app/kit/CoveredControls.h"
#include "app/kit/FrameBeside.h"
#include "app/kit/ViewController/DrawnWindowTitle.h"
#include "app/kit/ViewController/SheetFrame.h"

namespace {

// The window shows through, darker, so that it reads as out of reach.
constexpr QColor kCoverColour(0, 0, 0, 90);
constexpr int kTitleMargin = 12;

void fillWith(QWidget& widget, const QColor& colour) {
  widget.setAutoFillBackground(true);
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, colour);
  widget.setPalette(palette);
}

}  // namespace

InWindowSheet::InWindowSheet(QWidget& hostWindow) : host_(&hostWindow) {
  // The window deletes them with itself should it go first.
  auto cover = std::make_unique<QWidget>(&hostWindow);
  fillWith(*cover, kCoverColour);
  cover->hide();
  auto panel = std::make_unique<QWidget>(cover.get());
  fillWith(*panel, Qt::white);
  bxk::keepRoomForSheetFrame(*panel);
  bxk::setDialog(*panel);
  panel->installEventFilter(this);
  panel_ = panel.release();
  cover_ = cover.release();
  hostWindow.installEventFilter(this);
}

InWindowSheet::~InWindowSheet() {
  giveWindowBack();
  if (host_) host_->removeEventFilter(this);
  delete cover_.data();
}

void InWindowSheet::fitContent(const QRect& anchor) {
  fitted_ = true;
  anchor_ = anchor;
}

void InWindowSheet::present(QWidget* focus, Qt::FocusReason reason) {
  if (!host_ || !panel_) return;
  if (!cover_->isVisible()) {
    addTitle();
    natural_ = panel_->size();
  }
  place();
  cover_->show();
  cover_->raise();
  panel_->show();
  takeWindow();
  if (!panel_->isAncestorOf(QApplication::focusWidget())) {
    if (!focus) focus = bxk::firstTabControl(*panel_);
    if (focus) focus->setFocus(reason);
  }
}

// No window manager draws a title bar over a panel: it shows its title
// itself, above its content.
void InWindowSheet::addTitle() {
  auto* const layout = qobject_cast<QBoxLayout*>(panel_->layout());
  if (title_ || !layout || panel_->windowTitle().isEmpty()) return;
  std::unique_ptr<QLabel> label = DrawnWindowTitle::makeLabel(panel_->windowTitle());
  label->setContentsMargins(kTitleMargin, kTitleMargin, kTitleMargin, 0);
  // The content keeps the height it was made for.
  label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  title_ = label.get();
  layout->insertWidget(0, label.release());
  const QMargins frame = panel_->contentsMargins();
  panel_->resize(panel_->width() + frame.left() + frame.right(),
                 panel_->height() + title_->sizeHint().height() + frame.top() + frame.bottom());
}

// Centred over the whole window, or beside its anchor inside it, and no
// larger than it.
void InWindowSheet::place() {
  cover_->setGeometry(host_->rect());
  if (fitted_) natural_ = panel_->sizeHint();
  const QSize size = natural_.boundedTo(host_->size());
  QRect frame(QPoint(0, 0), size);
  frame.moveCenter(cover_->rect().center());
  panel_->setGeometry(anchor_.isNull() ? frame : bxk::frameBeside(anchor_, size, cover_->rect()));
  if (covered_) covered_->update();
}

// What the cover hides takes no keyboard, and the window's own keys wait:
// an Escape or Return of the window would be the sheet's.
void InWindowSheet::takeWindow() {
  if (!covered_) covered_ = new CoveredControls(*cover_);
  for (QShortcut* const shortcut : host_->findChildren<QShortcut*>()) {
    auto* const owner = qobject_cast<QWidget*>(shortcut->parent());
    if (!shortcut->isEnabled() || (owner && panel_->isAncestorOf(owner)) || owner == panel_) {
      continue;
    }
    shortcut->setEnabled(false);
    silenced_.emplace_back(shortcut);
  }
  // A widget drawn through an effect (a side panel's shadow) paints itself
  // again over the cover, bright, whenever it changes: off while covered.
  for (QGraphicsEffect* const effect : host_->findChildren<QGraphicsEffect*>()) {
    auto* const owner = qobject_cast<QWidget*>(effect->parent());
    if (!effect->isEnabled() || !owner || owner == panel_ || panel_->isAncestorOf(owner)) continue;
    effect->setEnabled(false);
    effectsOff_.emplace_back(effect);
  }
}

void InWindowSheet::giveWindowBack() {
  if (covered_) {
    covered_->release();
    delete covered_.data();
  }
  for (const QPointer<QShortcut>& shortcut : std::exchange(silenced_, {})) {
    if (shortcut) shortcut->setEnabled(true);
  }
  for (const QPointer<QGraphicsEffect>& effect : std::exchange(effectsOff_, {})) {
    if (effect) effect->setEnabled(true);
  }
  if (cover_) cover_->hide();
}

bool InWindowSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == host_ && event->type() == QEvent::Resize && cover_ && cover_->isVisible()) {
    place();
  } else if (watched == panel_ && event->type() == QEvent::LayoutRequest && fitted_ && cover_ &&
             cover_->isVisible()) {
    place();
  } else if (watched == panel_ && event->type() == QEvent::Paint) {
    bxk::drawSheetFrame(*panel_);
  } else if (watched == panel_ && event->type() == QEvent::Hide && panel_->isHidden()) {
    // Closed, not hidden with its window: the window is the user's again.
    giveWindowBack();
  } else if (watched == panel_ && event->type() == QEvent::KeyPress &&
             static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    panel_->close();
    return true;
  }
  return QObject::eventFilter(watched, event);
}
