#include "app/kit/Accessibility.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include "app/kit/BXKApplicationAccessible.h"
#include "app/kit/ShownPart.h"
#include "app/kit/Views/BXKButtonAccessible.h"
#include "app/kit/Views/BXKFocusRing.h"
#include "app/kit/Views/BXKLineEditAccessible.h"
#include "app/kit/Views/BXKSegmentAccessible.h"
#include "app/kit/Views/BXKTableRowAccessible.h"
#include "app/kit/Views/BXKTableRowView.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/Views/BXKTableViewAccessible.h"
#include "app/kit/Views/BXKTextView.h"
#include "app/kit/Views/BXKTextViewAccessible.h"

namespace {

constexpr char kDecorativeProperty[] = "bxkDecorative";
constexpr char kDialogProperty[] = "bxkDialog";
constexpr char kSegmentProperty[] = "bxkSegment";
constexpr char kChosenProperty[] = "bxkChosen";

// A point answers for the child drawn on top there, as the widgets stack,
// not for the first made: a side panel over the messages answers for
// itself, not for the buttons under it.
class StackedAccessible : public QAccessibleWidget {
 public:
  explicit StackedAccessible(QWidget* view, QAccessible::Role role = QAccessible::Client)
      : QAccessibleWidget(view, role) {}
  QAccessibleInterface* childAt(int x, int y) const override {
    QWidget* const view = widget();
    QWidget* top = view->childAt(view->mapFromGlobal(QPoint(x, y)));
    while (top && top->parentWidget() != view) top = top->parentWidget();
    if (!top || top->isWindow()) return QAccessibleWidget::childAt(x, y);
    return QAccessible::queryAccessibleInterface(top);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.offscreen = bxk::drawnNowhere(*widget());
    return state;
  }
};

// What a scrolled box scrolls (the emoji picker's page, say) is where it
// is drawn: its visible part, not the whole page reaching out of the window.
class ScrolledPageAccessible : public StackedAccessible {
 public:
  explicit ScrolledPageAccessible(QWidget* page) : StackedAccessible(page) {}
  QRect rect() const override {
    const QRect shown = bxk::shownPart(*widget());
    return shown.isEmpty() ? QAccessibleWidget::rect() : shown;
  }
};

// Present for its parent's geometry, but neither shown nor read.
class DecorativeAccessible : public QAccessibleWidget {
 public:
  explicit DecorativeAccessible(QWidget* view) : QAccessibleWidget(view) {}
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.invisible = true;
    state.focusable = false;
    return state;
  }
};

// A panel or sheet inside a window, named by its title: a screen reader
// says the name as the keyboard enters it.
class DialogAccessible : public StackedAccessible {
 public:
  explicit DialogAccessible(QWidget* view) : StackedAccessible(view, QAccessible::Dialog) {}
  QString text(QAccessible::Text type) const override {
    if (type == QAccessible::Name && widget()->accessibleName().isEmpty()) {
      return widget()->windowTitle();
    }
    return QAccessibleWidget::text(type);
  }
};

// What a scroll area scrolls: a widget right inside its viewport.
bool scrolledPage(const QWidget& widget) {
  const QWidget* const viewport = widget.parentWidget();
  const auto* const box =
      viewport ? qobject_cast<const QAbstractScrollArea*>(viewport->parentWidget()) : nullptr;
  return box && box->viewport() == viewport;
}

bool insideScrolledBox(const QWidget& widget) {
  for (const QWidget* inner = &widget; inner && !inner->isWindow(); inner = inner->parentWidget()) {
    if (scrolledPage(*inner)) return true;
  }
  return false;
}

bool insideTableRow(const QWidget& widget) {
  for (const QWidget* outer = widget.parentWidget(); outer; outer = outer->parentWidget()) {
    if (qobject_cast<const BXKTableRowView*>(outer)) return true;
  }
  return false;
}

// A row reads as one item named by its texts: its labels, read apart from
// it, were loose texts of the dialog that holds the list.
bool partOfARowsName(const QWidget& widget) {
  return qobject_cast<const QLabel*>(&widget) && insideTableRow(widget);
}

// Qt's own stays with the fields that hide what is typed, and with the
// spin box's inner field, which the spin box stands for.
bool readsAsATextField(const QString& className, QWidget& widget) {
  const auto* const field = qobject_cast<QLineEdit*>(&widget);
  return className == QLatin1String("QLineEdit") && field->echoMode() == QLineEdit::Normal &&
         field->objectName() != QLatin1String("qt_spinbox_lineedit");
}

QAccessibleInterface* kitInterface(const QString& className, QObject* object) {
  if (object == qApp && className == QLatin1String("QApplication")) {
    return new BXKApplicationAccessible;
  }
  auto* const widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  if (widget->property(kDecorativeProperty).toBool() || qobject_cast<BXKFocusRing*>(widget) ||
      partOfARowsName(*widget)) {
    return new DecorativeAccessible(widget);
  }
  if (readsAsATextField(className, *widget)) {
    return new BXKLineEditAccessible(static_cast<QLineEdit*>(widget));
  }
  if (className == QLatin1String("BXKTextView")) {
    return new BXKTextViewAccessible(static_cast<BXKTextView*>(widget));
  }
  if (widget->property(kDialogProperty).toBool()) return new DialogAccessible(widget);
  if (className == QLatin1String("BXKAnnouncementView")) {
    return new QAccessibleWidget(widget, QAccessible::Notification);
  }
  if (className == QLatin1String("BXKTableView")) {
    return new BXKTableViewAccessible(static_cast<BXKTableView*>(widget));
  }
  if (className == QLatin1String("BXKTableRowView")) {
    return new BXKTableRowAccessible(static_cast<BXKTableRowView*>(widget));
  }
  if (auto* const button = qobject_cast<QAbstractButton*>(widget)) {
    if (button->property(kSegmentProperty).toBool()) return new BXKSegmentAccessible(button);
    if (insideScrolledBox(*button)) return new BXKButtonAccessible(button);
  }
  if (className == QLatin1String("QWidget") || className == QLatin1String("BXKView")) {
    return scrolledPage(*widget) ? new ScrolledPageAccessible(widget)
                                 : new StackedAccessible(widget);
  }
  return nullptr;
}

bool drawsNoFocus(const QWidget* widget) {
  if (const auto* const push = qobject_cast<const QPushButton*>(widget)) return push->isFlat();
  if (const auto* const tool = qobject_cast<const QToolButton*>(widget)) return tool->autoRaise();
  return false;
}

// One frame for the whole app, a child of the focused button so that it
// paints over it and goes with it.
void frameFocus(QWidget* focused) {
  static QPointer<BXKFocusRing> ring;
  if (!drawsNoFocus(focused)) {
    if (ring) ring->hide();
    return;
  }
  if (!ring) ring = new BXKFocusRing(focused);
  ring->frame(*focused);
}

// A text set while the view was built made its interface already, as it
// was then: it is made again, as an `Interface`.
template <typename Interface>
void remakeAs(QWidget& view) {
  QAccessibleInterface* const made = QAccessible::queryAccessibleInterface(&view);
  if (made && !dynamic_cast<Interface*>(made)) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  }
}

}  // namespace

namespace bxk {

void installAccessibleFactory() {
  static const bool installed = [] {
    QAccessible::installFactory(kitInterface);
    return true;
  }();
  (void)installed;
}

void showKeyboardFocus() {
  static const bool installed = [] {
    QObject::connect(qApp, &QApplication::focusChanged, qApp,
                     [](QWidget* /*old*/, QWidget* now) { frameFocus(now); });
    return true;
  }();
  (void)installed;
}

void addAccessibleFactory(QAccessible::InterfaceFactory factory) {
  installAccessibleFactory();
  QAccessible::installFactory(factory);
}

void setToolTip(QWidget& control, const QString& text) {
  control.setToolTip(text);
  control.setAccessibleName(text);
}

QWidget* firstTabControl(QWidget& view) {
  for (QWidget* next = view.nextInFocusChain(); next && next != &view;
       next = next->nextInFocusChain()) {
    if (view.isAncestorOf(next) && next->isVisibleTo(&view) && next->isEnabled() &&
        (next->focusPolicy() & Qt::TabFocus) != 0) {
      return next;
    }
  }
  return nullptr;
}

void setDecorative(QWidget& view) {
  installAccessibleFactory();
  view.setProperty(kDecorativeProperty, true);
  remakeAs<DecorativeAccessible>(view);
}

void setDialog(QWidget& view) {
  installAccessibleFactory();
  view.setProperty(kDialogProperty, true);
}

void setSegment(QAbstractButton& segment) {
  installAccessibleFactory();
  segment.setProperty(kSegmentProperty, true);
  remakeAs<BXKSegmentAccessible>(segment);
}

bool isChosenSegment(const QAbstractButton& segment) {
  return segment.property(kChosenProperty).toBool();
}

void chooseSegment(QAbstractButton& chosen) {
  QWidget* const bar = chosen.parentWidget();
  if (!bar) return;
  for (QAbstractButton* const segment :
       bar->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
    const bool now = segment == &chosen;
    if (!segment->property(kSegmentProperty).toBool() || isChosenSegment(*segment) == now) {
      continue;
    }
    segment->setProperty(kChosenProperty, now);
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent told(segment, changed);
    QAccessible::updateAccessibility(&told);
  }
}

}  // namespace bxk
