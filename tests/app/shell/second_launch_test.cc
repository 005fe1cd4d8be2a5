/*
 * Starts the built program twice under one environment and checks that the second process ends
 * with code 0 while the first keeps running. The first counts as launched once its output contains
 * the launch line, and the second must end without printing that line. The order matters: a second
 * start before that line appeared would race the first one.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include "support/test_environment.h"
#include "tests/app/support/app_test.h"

namespace {

constexpr int kSecondLaunchWaitMs = 30000;

// Both launches share a data and a runtime folder of their own, away from the
// test's; the killed first one leaves its socket in the test's folder. Their
// developer lines, off by default, tell when a launch got going.
QProcessEnvironment programEnvironment() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("BRIXO_APP_LOG"), QStringLiteral("1"));
  environment.insert(QStringLiteral("XDG_DATA_HOME"),
                     QString::fromStdString(brixo::test::MakeTempDir("launch-data")));
  const QString runtime = QString::fromStdString(brixo::test::MakeTempDir("launch-runtime"));
  // The XDG base directory specification asks for a runtime folder open to its owner alone, mode
  // 0700.
  QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
  return environment;
}

TEST(SecondLaunchTest, HandsOverToTheRunningProgramAndExits) {
  const QString program = QStringLiteral(BRIXO_APP_BINARY_DIR "/Brixo");
  const QProcessEnvironment environment = programEnvironment();
  QProcess first;
  first.setProcessEnvironment(environment);
  first.setProcessChannelMode(QProcess::MergedChannels);
  first.start(program);
  QByteArray firstOutput;
  // The short waitForReadyRead() pumps the process without an event loop. Output is gathered over
  // the rounds, since the line may arrive in pieces.
  ASSERT_TRUE(brixo::test::WaitFor(
      [&] {
        first.waitForReadyRead(10);
        firstOutput += first.readAll();
        return firstOutput.contains("launch with notification");
      },
      std::chrono::milliseconds(kSecondLaunchWaitMs)))
      << firstOutput.toStdString();

  QProcess second;
  second.setProcessEnvironment(environment);
  second.setProcessChannelMode(QProcess::MergedChannels);
  second.start(program);
  ASSERT_TRUE(second.waitForFinished(kSecondLaunchWaitMs));
  const QByteArray secondOutput = second.readAll();
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0) << secondOutput.toStdString();
  EXPECT_FALSE(secondOutput.contains("launch with notification")) << "it never started its own";
  EXPECT_EQ(first.state(), QProcess::Running);

  // The first launch has no reason to end by itself; waiting after the kill reaps it before its
  // QProcess is destroyed.
  first.kill();
  first.waitForFinished(kSecondLaunchWaitMs);
}

}  // namespace
