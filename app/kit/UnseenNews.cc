#include "app/kit/UnseenNews.h"

#include <QAccessible>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace {

QAccessible::UpdateHandler handlerBeforeNews = nullptr;

std::vector<const QWidget*>& quietViews() {
  static std::vector<const QWidget*> views;
  return views;
}

void filterAndForward(QAccessibleEvent* event);

// Hands `event` on as Qt would have without this handler.
void forwardNews(QAccessibleEvent* event) {
  QAccessible::installUpdateHandler(handlerBeforeNews);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(&filterAndForward);
}

bool insideQuietView(const QWidget& widget) {
  const std::vector<const QWidget*>& views = quietViews();
  return std::any_of(views.begin(), views.end(),
                     [&widget](const QWidget* view) { return view->isAncestorOf(&widget); });
}

bool unseen(const QAccessibleEvent& event) {
  // The bridge lets go of a widget that goes, whether it was seen or not.
  const QAccessible::Event type = event.type();
  const QObject* const object = event.object();
  if (type == QAccessible::ObjectDestroyed || !object || !object->isWidgetType()) return false;
  const auto& widget = static_cast<const QWidget&>(*object);
  if (insideQuietView(widget)) return true;
  // A widget just hidden is news of one that was seen.
  return type != QAccessible::ObjectHide && !widget.isVisible();
}

void filterAndForward(QAccessibleEvent* event) {
  if (!unseen(*event)) forwardNews(event);
}

}  // namespace

UnseenNews::UnseenNews(const QWidget& view) { quietViews().push_back(&view); }

UnseenNews::~UnseenNews() { quietViews().pop_back(); }

void UnseenNews::install() {
  static const bool installed = [] {
    handlerBeforeNews = QAccessible::installUpdateHandler(&filterAndForward);
    return true;
  }();
  (void)installed;
}
