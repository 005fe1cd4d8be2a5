#include "tests/app/support/x_input.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>

#include "tests/app/support/app_test.h"

namespace brixo::test {

void Xdotool(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("xdotool"), arguments);
  WaitFor([&] { return process.state() == QProcess::NotRunning; }, kAppWait * 6);
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
}

namespace {

constexpr int kMostPresses = 30;

// The X server repeats a key held past its delay, for every client.
void StopKeyRepeat() {
  static const bool stopped = [] {
    const auto* const x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return false;
    const uint32_t off = XCB_AUTO_REPEAT_MODE_OFF;
    xcb_connection_t* const connection = x11->connection();
    xcb_change_keyboard_control(connection, XCB_KB_AUTO_REPEAT_MODE, &off);
    xcb_flush(connection);
    return true;
  }();
  (void)stopped;
}

}  // namespace

void Type(const QString& text) { Xdotool({"type", "--delay", "30", text}); }

void Keys(const QStringList& keys) {
  StopKeyRepeat();
  Xdotool(QStringList{"key", "--delay", "30"} + keys);
}

KeysTaken::KeysTaken() { qApp->installEventFilter(this); }

KeysTaken::~KeysTaken() { qApp->removeEventFilter(this); }

bool KeysTaken::Press(const QString& key) {
  const int before = taken_;
  Keys({key});
  return WaitFor([&] { return taken_ > before; }, kAppWait * 6);
}

bool KeysTaken::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyRelease || !watched->isWidgetType()) return false;
  switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
      return false;
    default:
      ++taken_;
      return false;
  }
}

bool PressUntil(const QString& key, const std::function<bool()>& reached) {
  KeysTaken keys;
  for (int press = 0; press < kMostPresses && !reached(); ++press) {
    if (!keys.Press(key)) return false;
  }
  return reached();
}

}  // namespace brixo::test
