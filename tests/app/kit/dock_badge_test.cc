/*
 * Checks that an unread count goes out as a message on the session bus, and that a badge without a
 * bus keeps its count but sends nothing. The listener gathers messages in heard, and since
 * delivery is asynchronous the tests wait on it through WaitFor before reading.
 */
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>
#include <vector>

#include "app/kit/BXKUtils.h"
#include "app/kit/DockBadge.h"
#include "tests/app/support/app_test.h"
#include "tests/app/support/launcher_entry_listener.h"
#include "tests/app/support/message_capture.h"

namespace brixo::test {
namespace {

QVariantMap properties(const QDBusMessage& message) {
  return LauncherEntryListener::properties(message);
}

class DockBadgeTest : public testing::Test {
 protected:
  // A skip raised in SetUp keeps the test body from running, so the tests may rely on a connected
  // session bus.
  void SetUp() override {
    if (!QDBusConnection::sessionBus().isConnected()) {
      GTEST_SKIP() << "no session bus: run through ctest or under dbus-run-session";
    }
  }
};

TEST_F(DockBadgeTest, CountGoesToTheLauncherEntryAndShowsOnlyAboveZero) {
  struct Case {
    quint64 count;
    bool visible;
  };
  // The closing 0 follows a visible badge, so it shows the badge being hidden again, which the
  // opening 0 can't.
  const std::vector<Case> cases = {{0, false}, {1, true}, {1234, true}, {0, false}};
  LauncherEntryListener listener;
  for (const Case& c : cases) {
    // Emptied before each send, so that front() below is this case's message and not the previous
    // one's.
    listener.heard.clear();
    BXKUtils::setDockNumUnread(c.count);
    EXPECT_EQ(DockBadge::shared().lastCount(), c.count);
    ASSERT_TRUE(WaitFor([&] { return !listener.heard.empty(); })) << c.count;
    const QDBusMessage& message = listener.heard.front();
    EXPECT_EQ(message.signature(), QStringLiteral("sa{sv}"));
    EXPECT_EQ(message.arguments().at(0).toString(), QStringLiteral("application://brixo.desktop"));
    const QVariantMap sent = properties(message);
    EXPECT_EQ(sent.size(), 2);
    // A 64-bit count on the wire, as docks read it.
    EXPECT_EQ(sent.value(QStringLiteral("count")).metaType(), QMetaType::fromType<qlonglong>());
    EXPECT_EQ(sent.value(QStringLiteral("count")).toLongLong(), static_cast<qlonglong>(c.count));
    EXPECT_EQ(sent.value(QStringLiteral("count-visible")), QVariant(c.visible)) << c.count;
  }
}

TEST_F(DockBadgeTest, WithoutABusNothingIsSentAndThatIsLoggedOnce) {
  LauncherEntryListener listener;
  MessageCapture log;
  // A separate connection under its own name fails on this path, while the session bus the
  // listener uses stays connected.
  const QDBusConnection noBus = QDBusConnection::connectToBus(
      QStringLiteral("unix:path=/nonexistent/brixo-test-bus"), QStringLiteral("no-bus"));
  ASSERT_FALSE(noBus.isConnected());
  DockBadge badge(noBus);
  badge.setDockNumUnread(3);
  badge.setDockNumUnread(5);
  EXPECT_EQ(badge.lastCount(), 5u);
  // The calls with 3 and 5 both find no bus, yet only one line is logged.
  EXPECT_EQ(log.messages().filter(QStringLiteral("no session bus")).size(), 1)
      << log.messages().join('\n').toStdString();

  // The bus delivers in order: once this one arrives, nothing came before it.
  DockBadge::shared().setDockNumUnread(42);
  ASSERT_TRUE(WaitFor([&] { return !listener.heard.empty(); }));
  ASSERT_EQ(listener.heard.size(), 1u);
  EXPECT_EQ(properties(listener.heard.front()).value(QStringLiteral("count")).toLongLong(), 42);
  // Qt keeps named connections for the whole process, so the name is given up here.
  QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

}  // namespace
}  // namespace brixo::test
