#include "tests/app/support/x_input.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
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

}  // namespace brixo::test
