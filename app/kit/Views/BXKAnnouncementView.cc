#include "app/kit/Views/BXKAnnouncementView.h"

#include <QAccessible>

#include "app/kit/Accessibility.h"

BXKAnnouncementView::BXKAnnouncementView(QWidget* parent) : QWidget(parent) {
  bxk::installAccessibleFactory();
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  // A screen reader asks a hidden object for nothing: one pixel, unpainted,
  // shown with the first announcement. Shown with its window, it was read
  // out as an empty notification when the window opened.
  setGeometry(0, 0, 1, 1);
  hide();
}

void BXKAnnouncementView::announce(const QString& text) {
  if (text.isEmpty()) return;
  ++announcements_;
  setAccessibleName(text);
  if (isHidden()) {
    // Showing it tells of it.
    show();
    return;
  }
  if (!QAccessible::isActive()) return;
  QAccessibleEvent shown(this, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&shown);
}
