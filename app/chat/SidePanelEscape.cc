/*
 * Turns a plain Escape press that reaches the panel's window into a call of the given callback, by
 * way of an event filter kept on that window.
 */
#include "app/chat/SidePanelEscape.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>
#include <utility>

SidePanelEscape::SidePanelEscape(QWidget& panel, std::function<void()> escaped)
    : QObject(&panel), window_(panel.window()), escaped_(std::move(escaped)) {
  // A key no widget took goes on up to the window.
  window_->installEventFilter(this);
}

SidePanelEscape::~SidePanelEscape() {
  // The window can go first; the QPointer is then null.
  if (window_) window_->removeEventFilter(this);
}

bool SidePanelEscape::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_ || event->type() != QEvent::KeyPress) return false;
  const auto& key = static_cast<const QKeyEvent&>(*event);
  if (key.key() != Qt::Key_Escape || key.modifiers() != Qt::NoModifier) return false;
  escaped_();
  return true;
}
