#include "tests/app/support/x_input.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QProcess>
#include <cstdlib>
#include <memory>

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

// Closes a connection of its own to the X server.
struct XcbDisconnect {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

// The X server repeats a key held past its delay, for every client. The keys
// go to the server of DISPLAY, whatever platform the app is on (Qt's
// offscreen platform names no connection, and under Weston the app is no
// X client at all), so the setting goes there through a connection of its
// own; the server keeps it after that connection closes. False when no X
// server took it.
bool StopKeyRepeat() {
  static const bool stopped = [] {
    const std::unique_ptr<xcb_connection_t, XcbDisconnect> connection(
        xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get()) != 0) return false;
    const uint32_t off = XCB_AUTO_REPEAT_MODE_OFF;
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
        xcb_request_check(connection.get(), xcb_change_keyboard_control_checked(
                                                connection.get(), XCB_KB_AUTO_REPEAT_MODE, &off)),
        &std::free);
    return error == nullptr;
  }();
  return stopped;
}

}  // namespace

void Type(const QString& text) { Xdotool({"type", "--delay", "30", text}); }

void Keys(const QStringList& keys) {
  EXPECT_TRUE(StopKeyRepeat()) << "no X server at DISPLAY takes the keys";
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
