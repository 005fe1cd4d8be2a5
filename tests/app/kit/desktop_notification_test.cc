#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QGuiApplication>
#include <QSet>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QWidget>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/kit/Additions/StringAddition.h"
#include "app/kit/BXKNotificationCenter.h"
#include "cocoa/Chat/BXCMessage.h"
#include "tests/app/support/app_session_fixture.h"
#include "tests/app/support/message_capture.h"
#include "tests/app/support/notification_server.h"
#include "tests/support/time_scale.h"

namespace brixo::test {
namespace {

constexpr uint64_t kToChannel = 1;
constexpr uint64_t kToIM = 2;

std::shared_ptr<BXCMessage> Message(uint64_t toType, const std::string& uid,
                                    const std::string& conversation, const std::string& preview) {
  auto message = BXCMessage::create();
  message->setUid(uid);
  message->setToType(static_cast<BXCChannelType>(toType));
  if (toType == kToIM) {
    message->setIMID(conversation);
  } else {
    message->setChannelID(conversation);
  }
  message->setPreview(preview);
  return message;
}

// A signed-in session whose caches know Bob (u2) and channel c1
// "general"; a notification server on the private session bus of the test.
class DesktopNotificationTest : public AppSessionTest {
 protected:
  void SetUp() override {
    AppSessionTest::SetUp();
    if (HasFatalFailure()) return;
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
    ASSERT_NE(SignIn("u1"), nullptr);
    FillCaches({{"users", {{{"uid", "u2"}, {"name", "bob"}, {"display_name", "Bob"}}}},
                {"channels",
                 {{{"_id", "c1"}, {"name", "general"}}, {{"_id", "c2"}, {"name", "R&D <x>"}}}}});
    center_ = NewCenter();
  }

  void TearDown() override {
    center_.reset();
    server_.reset();
    AppSessionTest::TearDown();
  }

  // Qt keeps the state of an earlier test's window, so the center is told
  // the app is in the background unless a test checks Qt's own state.
  static std::unique_ptr<BXKNotificationCenter> NewCenter() {
    return std::make_unique<BXKNotificationCenter>([] { return Qt::ApplicationInactive; });
  }

  NotificationServer& StartServer(const QStringList& capabilities = {"body", "actions"}) {
    server_ = std::make_unique<NotificationServer>(capabilities);
    EXPECT_TRUE(server_->registered());
    return *server_;
  }

  // Notifies and waits until the server has shown `count` notifications in all.
  bool NotifyAndWait(const std::shared_ptr<BXCMessage>& message, int count) {
    center_->notifyMessage(message);
    return WaitFor([this, count] { return server_->shown().size() >= count; });
  }

  // Waits until the center knows the server's id of that notification.
  bool Known(uint id) {
    return WaitFor([this, id] { return center_->channelIDForNotification(id).has_value(); });
  }

  std::unique_ptr<NotificationServer> server_;
  std::unique_ptr<BXKNotificationCenter> center_;
};

TEST_F(DesktopNotificationTest, SummaryAndBodyFollowTheConversation) {
  struct Case {
    const char* name;
    std::shared_ptr<BXCMessage> message;
    QString summary;
    QString body;
  };
  const std::vector<Case> cases = {
      {"direct message", Message(kToIM, "u2", "im1", "hi there"), "Bob", "hi there"},
      {"cached channel", Message(kToChannel, "u2", "c1", "lunch?"), "general", "Bob\nlunch?"},
      {"channel not cached", Message(kToChannel, "u2", "c9", "who?"), "Bob", "who?"},
      {"other conversation", Message(0, "u2", "x", "odd"), "Bob", "odd"},
  };
  StartServer();
  // A sender missing from the cache raises nothing; the next one shows that
  // nothing went out before it.
  center_->notifyMessage(Message(kToIM, "u404", "im2", "from nobody"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = server_->shown().size();
    ASSERT_TRUE(NotifyAndWait(c.message, before + 1));
    ASSERT_EQ(server_->shown().size(), before + 1);
    const NotificationServer::Shown& shown = server_->shown().back();
    EXPECT_EQ(shown.summary, c.summary);
    EXPECT_EQ(shown.body, c.body);
    EXPECT_EQ(shown.appName, "Brixo");
    EXPECT_EQ(shown.replacesId, 0U);
    EXPECT_EQ(shown.appIcon, "brixo");
    EXPECT_EQ(shown.actions, (QStringList{"default", ""}));
    EXPECT_TRUE(shown.hints.isEmpty());
    EXPECT_EQ(shown.expireTimeout, -1);
    ASSERT_TRUE(Known(shown.id));
    EXPECT_EQ(center_->channelIDForNotification(shown.id), c.message->channelID().c_str());
  }
  EXPECT_EQ(server_->capabilityQueries(), 1);
}

TEST_F(DesktopNotificationTest, AClickNamesTheConversationAndClosedOnesAreForgotten) {
  std::vector<QString> clicked;
  center_->setClickHandler([&clicked](const QString& channelID) { clicked.push_back(channelID); });
  StartServer();
  ASSERT_TRUE(NotifyAndWait(Message(kToChannel, "u2", "c1", "one"), 1));
  ASSERT_TRUE(NotifyAndWait(Message(kToIM, "u2", "im1", "two"), 2));
  ASSERT_TRUE(NotifyAndWait(Message(kToIM, "u2", "im7", "three"), 3));
  const uint first = server_->shown()[0].id;
  const uint second = server_->shown()[1].id;
  const uint third = server_->shown()[2].id;
  ASSERT_TRUE(Known(first) && Known(second) && Known(third));
  EXPECT_EQ(center_->channelIDForNotification(third + 100), std::nullopt);

  server_->emitActionInvoked(second, "other");
  server_->emitActionInvoked(third + 100, "default");
  server_->emitActionInvoked(second, "default");
  ASSERT_TRUE(WaitFor([&clicked] { return !clicked.empty(); }));
  EXPECT_EQ(clicked, std::vector<QString>{"im1"});

  server_->emitNotificationClosed(third, 2);
  ASSERT_TRUE(WaitFor([this, third] { return !center_->channelIDForNotification(third); }));
  center_->removeAllDelivered();
  ASSERT_TRUE(WaitFor([this] { return server_->closed().size() == 2; }));
  EXPECT_THAT(server_->closed(), testing::UnorderedElementsAre(first, second));
  EXPECT_EQ(center_->channelIDForNotification(first), std::nullopt);
  EXPECT_EQ(center_->channelIDForNotification(second), std::nullopt);
}

TEST_F(DesktopNotificationTest, BodiesAreEscapedOnlyForAServerThatReadsMarkupSummariesNever) {
  struct Case {
    QStringList capabilities;
    QString body;
  };
  // Summaries are plain text in the standard: the name arrives as it is.
  const std::vector<Case> cases = {
      {{"body", "body-markup"}, "Bob\n&lt;a href='x'&gt;y&lt;/a&gt; &amp; co"},
      {{"body"}, "Bob\n<a href='x'>y</a> & co"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capabilities.join(",").toStdString());
    center_ = NewCenter();
    server_.reset();
    StartServer(c.capabilities);
    ASSERT_TRUE(NotifyAndWait(Message(kToChannel, "u2", "c2", "<a href='x'>y</a> & co"), 1));
    EXPECT_EQ(server_->shown()[0].summary, QStringLiteral("R&D <x>"));
    EXPECT_EQ(server_->shown()[0].body, c.body);
  }
}

// A message of 100 KB: the body keeps its first characters, whole even where
// one is two UTF-16 units or a letter with its accent, and says it was cut.
TEST_F(DesktopNotificationTest, ALongMessageGivesAShortBody) {
  struct Case {
    const char* name;
    QString unit;
  };
  const std::vector<Case> cases = {
      {"ascii", "a"},
      {"outside the basic plane", QString::fromUtf8("\xF0\x9F\x98\x84")},
      {"letter and accent", QString::fromUtf8("e\xCC\x81")},
  };
  StartServer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    center_ = NewCenter();
    const QString text = c.unit.repeated(100 * 1024 / c.unit.toUtf8().size());
    const int before = server_->shown().size();
    ASSERT_TRUE(NotifyAndWait(Message(kToIM, "u2", "im1", text.toStdString()), before + 1));
    const QString body = server_->shown().back().body;
    const QString kept = body.chopped(1);
    EXPECT_TRUE(body.endsWith(QChar(0x2026))) << body.right(8).toStdString();
    EXPECT_EQ(kept, c.unit.repeated(BXKNotificationCenter::kBodyLength));
  }
}

int Characters(const QString& text) {
  QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
  int characters = 0;
  while (boundaries.toNextBoundary() > 0) ++characters;
  return characters;
}

QString Repeated(const char* unit, int times, const char* last = "") {
  return QString::fromUtf8(unit).repeated(times) + QString::fromUtf8(last);
}

// One character of 100,000 code points, 20,000 joined emoji, a name of
// 10,000 characters or with line breaks: every summary and body is cut in
// characters and in code points, and the summary is one line with the
// names as they are shown.
TEST_F(DesktopNotificationTest, LongCharactersAndNamesAreCutAndSummariesAreOneLine) {
  const QString accents = QString::fromUtf8("a") + Repeated("\xCC\x81", 100000);
  const QString family = Repeated("\xF0\x9F\x91\xA8\xE2\x80\x8D", 20000, "\xF0\x9F\x91\xA7");
  FillCaches(
      {{"users",
        {{{"uid", "u3"}, {"name", "eve"}, {"display_name", "Eve\nBob\nsays"}},
         {{"uid", "u4"}, {"name", "long"}, {"display_name", Repeated("n", 10000).toStdString()}},
         {{"uid", "u5"}, {"name", "acc"}, {"display_name", accents.toStdString()}},
         {{"uid", "u6"}, {"name", "ann"}, {"display_name", "Ann"}},
         {{"uid", "u7"}, {"name", "anna"}, {"display_name", "Ann\u0430"}}}},
       {"channels",
        {{{"_id", "c3"}, {"name", Repeated("c", 10000).toStdString()}},
         {{"_id", "c4"}, {"name", "line1\nline2\u2028line3"}},
         {{"_id", "c5"}, {"name", family.toStdString()}}}}});
  const std::shared_ptr<BXCMessage> mention = Message(kToIM, "u2", "im1", "@Eve\u2028Bob hi");
  mention->setText("[@u3|Eve\u2028Bob] hi");
  // A name that mixes scripts, twice, and a name it begins with.
  const std::shared_ptr<BXCMessage> mentions =
      Message(kToIM, "u2", "im1", "@Ann\u0430 @Ann\u0430 @Ann hi");
  mentions->setText("[@u7|Ann\u0430] [@u7|Ann\u0430] [@u6|Ann] hi");
  struct Case {
    const char* name;
    std::shared_ptr<BXCMessage> message;
    QString summaryStart;
    QString bodyStart;
  };
  const std::vector<Case> cases = {
      {"one long character", Message(kToIM, "u2", "im1", accents.toStdString()), "Bob", "a\u0301"},
      {"joined emoji", Message(kToIM, "u2", "im1", family.toStdString()), "Bob",
       "\U0001F468\u200D"},
      {"long channel name", Message(kToChannel, "u2", "c3", "hi"), "ccc", "Bob\nhi"},
      {"channel name with line breaks", Message(kToChannel, "u2", "c4", "hi"),
       "line1[U+000A]line2[U+2028]line3", "Bob\nhi"},
      {"channel name of joined emoji", Message(kToChannel, "u2", "c5", "hi"), "\U0001F468[U+200D]",
       "Bob\nhi"},
      {"sender name with line breaks", Message(kToChannel, "u3", "c1", "hi"), "general",
       "Eve[U+000A]Bob[U+000A]says\nhi"},
      {"long sender name", Message(kToIM, "u4", "im1", "hi"), "nnn", "hi"},
      {"mention of a name with line breaks", mention, "Bob", "@Eve[U+2028]Bob hi"},
      {"mentions of a marked name", mentions, "Bob", "@Ann\u0430 \u26A0 @Ann\u0430 \u26A0 @Ann hi"},
      // A name is cut to what a line draws, and says so, before the message.
      {"sender of one long character", Message(kToChannel, "u5", "c1", "hi"), "general",
       QStringLiteral("a") + QString(399, QChar(0x0301)) + QStringLiteral("\u2026\nhi")},
  };
  StartServer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    center_ = NewCenter();
    const int before = server_->shown().size();
    ASSERT_TRUE(NotifyAndWait(c.message, before + 1));
    const NotificationServer::Shown& shown = server_->shown().back();
    EXPECT_TRUE(shown.summary.startsWith(c.summaryStart)) << shown.summary.left(40).toStdString();
    EXPECT_TRUE(shown.body.startsWith(c.bodyStart)) << shown.body.left(40).toStdString();
    for (const auto& [text, length] :
         {std::pair{shown.summary, BXKNotificationCenter::kSummaryLength},
          std::pair{shown.body, BXKNotificationCenter::kBodyLength}}) {
      const qsizetype codePoints = text.toUcs4().size();
      EXPECT_LE(codePoints, length * BXKNotificationCenter::kCodePointsPerCharacter + 1);
      EXPECT_LE(Characters(text), length + 1);
    }
    for (const char32_t c : shown.summary.toUcs4()) {
      EXPECT_FALSE(c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029 || c == 0x85)
          << std::hex << uint{c};
    }
    // The sender's line and the message's: one break between them.
    EXPECT_EQ(shown.body.count(QLatin1Char('\n')), c.bodyStart.count(QLatin1Char('\n')));
  }
}

// Whatever names a message mentions, and however often, each mention reads
// once as its shown name: seeded mixes of names that begin one another, carry
// the marker or hidden characters.
TEST_F(DesktopNotificationTest, EachMentionReadsOnceAsItsShownName) {
  const std::vector<std::pair<std::string, std::string>> users = {
      {"u6", "Ann"},        {"u7", "Ann\u0430"}, {"u11", "Ann\u0430 Lee"},
      {"u8", "Ann\u200Bx"}, {"u9", "Bo"},        {"u10", "Bob B"}};
  Json cached = Json::array();
  for (const auto& [uid, name] : users) {
    cached.push_back({{"uid", uid}, {"name", uid}, {"display_name", name}});
  }
  FillCaches({{"users", cached}});
  std::mt19937 random(97);
  StartServer();
  for (int round = 0; round < 24; ++round) {
    std::string text;
    std::string preview;
    QString expected;
    for (int count = 1 + static_cast<int>(random() % 4); count > 0; --count) {
      const auto& [uid, name] = users[random() % users.size()];
      text += "[@" + uid + "|" + name + "] ";
      preview += "@" + name + " ";
      expected +=
          QLatin1Char('@') + bxk::shownName(QString::fromStdString(name)) + QLatin1Char(' ');
    }
    SCOPED_TRACE(preview);
    const std::shared_ptr<BXCMessage> message = Message(kToIM, "u2", "im1", preview + "hi");
    message->setText(text + "hi");
    center_ = NewCenter();
    ASSERT_TRUE(NotifyAndWait(message, round + 1));
    EXPECT_EQ(server_->shown().back().body.toStdString(),
              (expected + QStringLiteral("hi")).toStdString());
  }
}

// 300 arrivals, three for each of 100 conversations, in one burst: each
// conversation shows once, and when its interval ends the newest of the rest
// replaces that notification. Nothing else goes out.
TEST_F(DesktopNotificationTest, ABurstShowsEachConversationOnceAndThenItsNewestInItsPlace) {
  constexpr int kConversations = 100;
  constexpr int kRounds = 3;
  // The whole burst comes within each conversation's first interval, on a
  // busy machine too.
  center_->setGatherInterval(Scaled(std::chrono::seconds(2)));
  StartServer();
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < kConversations; ++i) {
      center_->notifyMessage(
          Message(kToIM, "u2", "im" + std::to_string(i), "round " + std::to_string(round)));
    }
  }
  ASSERT_TRUE(WaitFor([this] { return server_->shown().size() >= 2 * kConversations; }));
  // Anything more would have reached the server before a call of ours on the
  // center's connection comes back, once the last intervals have ended.
  ASSERT_TRUE(WaitFor([this] { return !center_->isGathering(); }));
  QDBusPendingCallWatcher barrier(
      QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
          "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
          "org.freedesktop.Notifications", "GetCapabilities")));
  ASSERT_TRUE(WaitFor([&barrier] { return barrier.isFinished(); }));
  EXPECT_EQ(server_->shown().size(), 2 * kConversations);
  ASSERT_TRUE(WaitFor([this] {
    for (const NotificationServer::Shown& shown : server_->shown()) {
      if (!center_->channelIDForNotification(shown.id)) return false;
    }
    return true;
  }));

  std::map<uint, QString> first;
  QSet<QString> replaced;
  for (const NotificationServer::Shown& shown : server_->shown()) {
    const QString conversation = center_->channelIDForNotification(shown.id).value_or("?");
    if (shown.replacesId == 0) {
      EXPECT_EQ(shown.body, "round 0");
      first[shown.id] = conversation;
      continue;
    }
    EXPECT_EQ(shown.body, "round 2");
    ASSERT_EQ(first.count(shown.replacesId), 1u) << "replaces one shown before";
    EXPECT_EQ(first[shown.replacesId], conversation);
    replaced.insert(conversation);
  }
  EXPECT_EQ(first.size(), kConversations);
  EXPECT_EQ(replaced.size(), kConversations);
}

TEST_F(DesktopNotificationTest, NothingGoesOutWhileTheAppIsInFront) {
  center_ = std::make_unique<BXKNotificationCenter>();
  StartServer();
  QWidget window;
  window.show();
  window.activateWindow();
  ASSERT_TRUE(WaitFor([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
  center_->notifyMessage(Message(kToIM, "u2", "im1", "seen in the window"));
  // A call of ours on the center's connection arrives after anything the
  // center sent before it; a fresh center would have asked first.
  QDBusPendingCallWatcher barrier(
      QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
          "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
          "org.freedesktop.Notifications", "GetCapabilities")));
  ASSERT_TRUE(WaitFor([&barrier] { return barrier.isFinished(); }));
  EXPECT_FALSE(barrier.isError());
  EXPECT_EQ(server_->capabilityQueries(), 1);
  EXPECT_TRUE(server_->shown().isEmpty());
}

TEST_F(DesktopNotificationTest, WithoutAServerNothingIsShownUntilOneStarts) {
  const MessageCapture log;
  const auto unavailable = [&log] {
    return log.messages().filter("desktop notifications are not shown").size();
  };
  center_->notifyMessage(Message(kToIM, "u2", "im1", "lost"));
  center_->notifyMessage(Message(kToIM, "u2", "im1", "lost too"));
  const bool logged = WaitFor([&unavailable] { return unavailable() > 0; });
  ASSERT_TRUE(logged);
  EXPECT_EQ(unavailable(), 1);
  StartServer();
  ASSERT_TRUE(NotifyAndWait(Message(kToIM, "u2", "im1", "shown"), 1));
  EXPECT_EQ(server_->shown()[0].body, "shown");
}

}  // namespace
}  // namespace brixo::test
