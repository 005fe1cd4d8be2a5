#include "app/kit/Views/BXKAnnouncementView.h"

#include <QAccessible>

#include "app/kit/Accessibility.h"

BXKAnnouncementView::BXKAnnouncementView(QWidget* parent) : QWidget(parent) {
  bxk::installAccessibleFactory();
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  // A screen reader asks a hidden object for nothing: one pixel, unpainted.
  setGeometry(0, 0, 1, 1);
}

void BXKAnnouncementView::announce(const QString& text) {
  if (text.isEmpty()) return;
  ++announcements_;
  setAccessibleName(text);
  if (!QAccessible::isActive()) return;
  QAccessibleEvent shown(this, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&shown);
}
