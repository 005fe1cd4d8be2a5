/*
 * Checks when a reopen request passes between SingleInstance objects that share a socket path
 * within one process. One object listens and another calls handOver() on the same path;
 * reopenRequested may arrive only once events run, so the tests wait or drain before trusting a
 * count. Raw local sockets play the clients that must be ignored, and a bare bound socket plays
 * the leftover of a crash.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QLocalSocket>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "app/shell/SingleInstance.h"
#include "support/test_environment.h"
#include "tests/app/support/app_test.h"

namespace {

using brixo::test::DrainEvents;
using brixo::test::WaitFor;
using namespace std::chrono_literals;

QString freshServerName() {
  return QString::fromStdString(brixo::test::MakeTempDir("instance")) + "/socket";
}

// A socket file no process serves, as a crashed instance leaves it.
void leaveStaleSocket(const QString& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // A fatal assertion returns from this helper only, so the calling test runs on after a failure
  // here.
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray bytes = QFile::encodeName(path);
  // The terminator is not copied: the zeroed address supplies it, so the path must be shorter than
  // sun_path.
  std::memcpy(address.sun_path, bytes.constData(), bytes.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  // Closing a bound Unix socket does not unlink its file.
  ASSERT_TRUE(QFile::exists(path));
}

std::unique_ptr<QLocalSocket> connectedClient(const QString& name) {
  auto client = std::make_unique<QLocalSocket>();
  client->connectToServer(name);
  EXPECT_TRUE(client->waitForConnected(5000));
  return client;
}

TEST(SingleInstanceTest, OnlyTheExactMessageOfAClientThatLeavesInTimeIsHeard) {
  const QString name = freshServerName();
  SingleInstance running(name);
  running.setClientTimeout(200ms);
  ASSERT_TRUE(running.listen());
  int reopens = 0;
  QObject::connect(&running, &SingleInstance::reopenRequested, [&reopens] { ++reopens; });

  // Near misses around "reopen": nothing, another word, one byte over, one byte short, wrong case,
  // a trailing newline, and 64 KiB of its first letter.
  for (const QByteArray& message :
       {QByteArray(), QByteArray("quit"), QByteArray("reopenx"), QByteArray("reope"),
        QByteArray("REOPEN"), QByteArray("reopen\n"), QByteArray(64 * 1024, 'r')}) {
    SCOPED_TRACE(message.left(16).toStdString());
    const std::unique_ptr<QLocalSocket> client = connectedClient(name);
    client->write(message);
    client->waitForBytesWritten(1000);
    // Leaving at once keeps the time-out out of it, so only the content can be the reason for
    // silence.
    client->abort();
  }
  // One that stays silent, one that says the right thing but does not leave.
  const std::unique_ptr<QLocalSocket> silent = connectedClient(name);
  const std::unique_ptr<QLocalSocket> lingering = connectedClient(name);
  lingering->write("reopen");
  lingering->flush();
  EXPECT_TRUE(WaitFor([&] {
    return silent->state() == QLocalSocket::UnconnectedState &&
           lingering->state() == QLocalSocket::UnconnectedState;
  })) << "dropped after the client time-out";
  // Lets a late signal land before zero is checked.
  DrainEvents();
  EXPECT_EQ(reopens, 0);

  // A proper request still gets through after the refused ones, so the zero above does not come
  // from a deaf listener.
  SingleInstance second(name);
  ASSERT_TRUE(second.handOver());
  ASSERT_TRUE(WaitFor([&] { return reopens > 0; }));
  // A duplicate signal would arrive here and make the count 2.
  DrainEvents();
  EXPECT_EQ(reopens, 1);
}

TEST(SingleInstanceTest, AStaleSocketIsReplacedAndALiveInstanceIsNot) {
  const QString name = freshServerName();
  leaveStaleSocket(name);
  EXPECT_FALSE(SingleInstance(name).handOver(500ms)) << "nobody serves a stale socket";
  SingleInstance first(name);
  ASSERT_TRUE(first.listen());
  int reopens = 0;
  QObject::connect(&first, &SingleInstance::reopenRequested, [&reopens] { ++reopens; });

  SingleInstance intruder(name);
  EXPECT_FALSE(intruder.listen()) << "a live instance keeps its socket";
  // Shows that the refused listen() left the first instance's socket in place and reachable.
  EXPECT_TRUE(SingleInstance(name).handOver());
  EXPECT_TRUE(WaitFor([&] { return reopens == 1; }));
}

TEST(SingleInstanceTest, WithNoInstanceRunningThereIsNobodyToHandOverTo) {
  EXPECT_FALSE(SingleInstance(freshServerName()).handOver(500ms));
}

TEST(SingleInstanceTest, TheUserServerNameLivesInTheRuntimeFolderAndFollowsTheDataFolder) {
  const QString name = SingleInstance::userServerName();
  EXPECT_TRUE(name.contains(QStringLiteral("/brixo-"))) << name.toStdString();
  // Two launches must compute the same name to find each other.
  EXPECT_EQ(name, SingleInstance::userServerName());
  const QByteArray data = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", data + "/other");
  EXPECT_NE(SingleInstance::userServerName(), name) << "another data folder, another instance";
  // The environment belongs to the whole process, so later tests need the old value back.
  qputenv("XDG_DATA_HOME", data);
}

}  // namespace
