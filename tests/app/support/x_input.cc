#include "tests/app/support/x_input.h"

#include <gtest/gtest.h>

#include <QProcess>

#include "tests/app/support/app_test.h"

namespace brixo::test {

void Xdotool(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("xdotool"), arguments);
  WaitFor([&] { return process.state() == QProcess::NotRunning; });
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
}

void Type(const QString& text) { Xdotool({"type", "--delay", "30", text}); }

void Keys(const QStringList& keys) { Xdotool(QStringList{"key", "--delay", "30"} + keys); }

}  // namespace brixo::test
