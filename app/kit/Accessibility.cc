#include "app/kit/Accessibility.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QString>
#include <QWidget>

#include "app/kit/BXKApplicationAccessible.h"
#include "app/kit/Views/BXKFocusRing.h"
#include "app/kit/Views/BXKTableRowAccessible.h"
#include "app/kit/Views/BXKTableRowView.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/Views/BXKTableViewAccessible.h"

namespace {

constexpr char kDecorativeProperty[] = "bxkDecorative";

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

QAccessibleInterface* kitInterface(const QString& className, QObject* object) {
  if (object == qApp && className == QLatin1String("QApplication")) {
    return new BXKApplicationAccessible;
  }
  auto* const widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  if (widget->property(kDecorativeProperty).toBool() || qobject_cast<BXKFocusRing*>(widget)) {
    return new DecorativeAccessible(widget);
  }
  if (className == QLatin1String("BXKTableView")) {
    return new BXKTableViewAccessible(static_cast<BXKTableView*>(widget));
  }
  if (className == QLatin1String("BXKTableRowView")) {
    return new BXKTableRowAccessible(static_cast<BXKTableRowView*>(widget));
  }
  return nullptr;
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

void addAccessibleFactory(QAccessible::InterfaceFactory factory) {
  installAccessibleFactory();
  QAccessible::installFactory(factory);
}

void setToolTip(QWidget& control, const QString& text) {
  control.setToolTip(text);
  control.setAccessibleName(text);
}

void setDecorative(QWidget& view) { view.setProperty(kDecorativeProperty, true); }

}  // namespace bxk
