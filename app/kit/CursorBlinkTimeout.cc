/*
 * Switches the application-wide cursor flash time between the value found at construction and 0. A
 * single-shot timer ends in rest(); input seen by the application's event filter goes through
 * wake() and starts the wait again. The application object must exist before this one is made.
 */
#include "app/kit/CursorBlinkTimeout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

CursorBlinkTimeout::CursorBlinkTimeout(std::chrono::milliseconds timeout)
    : flashTime_(QGuiApplication::styleHints()->cursorFlashTime()) {
  timer_.setSingleShot(true);
  timer_.setInterval(timeout);
  connect(&timer_, &QTimer::timeout, this, &CursorBlinkTimeout::rest);
  QCoreApplication::instance()->installEventFilter(this);
  timer_.start();
}

CursorBlinkTimeout::~CursorBlinkTimeout() {
  if (QCoreApplication* const app = QCoreApplication::instance()) app->removeEventFilter(this);
  wake();
}

bool CursorBlinkTimeout::eventFilter(QObject* /*watched*/, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::InputMethod:
    case QEvent::FocusIn:
      wake();
      // Starting a running timer begins its full interval again, so the wait counts from the
      // latest input.
      timer_.start();
      break;
    default:
      break;
  }
  return false;
}

// A flash time of 0 shows the cursor without blinking.
void CursorBlinkTimeout::rest() {
  if (resting_ || flashTime_ <= 0) return;
  resting_ = true;
  QGuiApplication::styleHints()->setCursorFlashTime(0);
}

void CursorBlinkTimeout::wake() {
  // Without a rest before it there is nothing to restore, so ordinary typing does not write the
  // style hint.
  if (!resting_) return;
  resting_ = false;
  QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
}
