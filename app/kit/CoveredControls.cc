#include "app/kit/CoveredControls.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <utility>

#include "app/kit/Views/BXKTableView.h"

namespace {

// `widget`'s frame in its window, cut to what the widgets around it leave
// it to draw in.
QRect shownInWindow(const QWidget& widget) {
  const QWidget& window = *widget.window();
  QRect shown(widget.mapTo(&window, QPoint(0, 0)), widget.size());
  for (const QWidget* outer = widget.parentWidget(); outer && outer != &window;
       outer = outer->parentWidget()) {
    shown &= QRect(outer->mapTo(&window, QPoint(0, 0)), outer->size());
  }
  return shown;
}

// The largest part of `shown` that `over`, inside it, leaves: one of the
// four strips around it.
QRect largestLeft(const QRect& shown, const QRect& over) {
  const QRect strips[] = {
      QRect(QPoint(shown.left(), shown.top()), QPoint(over.left() - 1, shown.bottom())),
      QRect(QPoint(over.right() + 1, shown.top()), QPoint(shown.right(), shown.bottom())),
      QRect(QPoint(shown.left(), shown.top()), QPoint(shown.right(), over.top() - 1)),
      QRect(QPoint(shown.left(), over.bottom() + 1), QPoint(shown.right(), shown.bottom()))};
  QRect largest;
  for (const QRect& strip : strips) {
    if (strip.isValid() && strip.width() * strip.height() > largest.width() * largest.height())
      largest = strip;
  }
  return largest;
}

// Whether `left`, the part of `control` in sight, is of use: half of it
// each way, or for a list a third of its width and a whole row.
bool useful(const QWidget& control, const QRect& shown, const QRect& left) {
  if (left.isEmpty()) return false;
  const auto* const list = qobject_cast<const BXKTableView*>(&control);
  if (!list) return left.width() * 2 >= shown.width() && left.height() * 2 >= shown.height();
  const QRect inList(list->viewport()->mapFrom(control.window(), left.topLeft()), left.size());
  return left.width() * 3 >= shown.width() &&
         (left.height() >= shown.height() || list->holdsWholeRow(inList));
}

// The child of `ancestor` that holds `widget`.
const QWidget* branchOf(const QWidget& ancestor, const QWidget& widget) {
  const QWidget* branch = &widget;
  while (branch->parentWidget() != &ancestor) branch = branch->parentWidget();
  return branch;
}

// Whether `control` is drawn on top of `cover`: under their closest common
// ancestor, its branch comes later (a sheet drawn inside the window over a
// side panel).
bool drawnAbove(const QWidget& control, const QWidget& cover) {
  for (const QWidget* outer = control.parentWidget(); outer; outer = outer->parentWidget()) {
    if (!outer->isAncestorOf(&cover)) continue;
    const QObjectList& children = outer->children();
    return children.indexOf(branchOf(*outer, control)) > children.indexOf(branchOf(*outer, cover));
  }
  return false;
}

bool reachedByTab(const QWidget& control) {
  return (control.focusPolicy() & Qt::TabFocus) != 0 && control.isEnabled() && control.isVisible();
}

}  // namespace

CoveredControls::CoveredControls(QWidget& cover) : QObject(&cover), cover_(cover) {
  cover_.installEventFilter(this);
  // Rows a list makes or shows under the cover while it is there.
  qApp->installEventFilter(this);
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this,
                        [this](QWidget* old, QWidget* now) { passOver(now, old); });
  update();
}

CoveredControls::~CoveredControls() { release(); }

bool CoveredControls::covers(const QWidget& cover, const QWidget& control) {
  if (&control == &cover || cover.isAncestorOf(&control) || control.window() != cover.window() ||
      control.isWindow() || !control.isVisible() || !cover.isVisible() ||
      drawnAbove(control, cover)) {
    return false;
  }
  const QRect shown = shownInWindow(control);
  const QRect over = shownInWindow(cover) & shown;
  if (shown.isEmpty() || over.isEmpty()) return false;
  return !useful(control, shown, largestLeft(shown, over));
}

void CoveredControls::update() {
  giveBack();
  if (!active_ || !cover_.isVisible()) return;
  for (QWidget* const control : cover_.window()->findChildren<QWidget*>()) {
    if (control->focusPolicy() != Qt::NoFocus && covers(cover_, *control)) take(*control);
  }
}

void CoveredControls::release() {
  active_ = false;
  disconnect(focusWatch_);
  if (QCoreApplication* const app = QCoreApplication::instance()) app->removeEventFilter(this);
  giveBack();
}

void CoveredControls::giveBack() {
  const auto taken = std::exchange(taken_, {});
  for (const auto& [control, policy] : taken) {
    if (control && control->focusPolicy() == Qt::NoFocus) control->setFocusPolicy(policy);
  }
}

void CoveredControls::take(QWidget& control) {
  taken_.emplace_back(&control, control.focusPolicy());
  control.setFocusPolicy(Qt::NoFocus);
}

void CoveredControls::passOver(QWidget* now, QWidget* old) {
  if (!active_ || !now || !reachedByTab(*now) || !covers(cover_, *now)) return;
  take(*now);
  // Coming from a control further on, the keyboard was going backwards.
  bool backwards = false;
  QWidget* next = now->nextInFocusChain();
  for (; next && next != now && !reachedByTab(*next); next = next->nextInFocusChain()) {
    if (next == old) backwards = true;
  }
  if (next == old) backwards = true;
  if (backwards) {
    next = now->previousInFocusChain();
    while (next && next != now && !reachedByTab(*next)) next = next->previousInFocusChain();
  }
  if (next && next != now) next->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

bool CoveredControls::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && watched != &cover_ && watched->isWidgetType()) {
    auto* const shown = static_cast<QWidget*>(watched);
    if (active_ && shown->focusPolicy() != Qt::NoFocus && covers(cover_, *shown)) take(*shown);
    return false;
  }
  if (watched == &cover_) {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Move:
      case QEvent::Resize:
        update();
        break;
      case QEvent::Hide:
        giveBack();
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}
