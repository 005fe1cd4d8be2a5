#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/chat/BXKChatData.h"
#include "app/chat/ChatViewController.h"
#include "app/kit/Views/BXKSpinner.h"
#include "app/kit/Views/BXKTextView.h"
#include "app/sessions/SessionViewController.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/Chat/BXCMessage.h"
#include "core/utils/service_config.h"
#include "core/xmpp/xmpp_client.h"
#include "tests/app/support/demo_walk_fixture.h"
#include "tests/app/support/widget_pixels.h"

namespace brixo::test {
namespace {

using std::chrono::milliseconds;

// The chat connection's clock runs ten times as fast: the app's 30-second
// send time-out passes in 3 s, and its reconnect back-off shrinks alike.
double ChatTimeScale() { return std::min(1.0, 0.1 * TimeScale()); }

// An outage as a number of the app's send time-outs, and what the user types
// in it: one message as the service goes, one later.
struct Outage {
  double timeOuts;
  const char* first;
  const char* second;
};

// Half as long again as the time-out, and four times it (also twice the
// longest reconnect back-off): 45 s and 120 s unscaled.
constexpr Outage kOutages[] = {
    {1.5, "held one and a half time-outs", "typed in the short outage"},
    {4, "held four time-outs", "typed in the long outage"},
};

bool Shown(QWidget* widget) { return widget && widget->isVisibleTo(widget->parentWidget()); }

class HeldMessagesWalkTest : public DemoWalkTest {
 protected:
  void SetUp() override {
    DemoWalkTest::SetUp();
    if (HasFatalFailure()) return;
    ServiceConfig config = *ServiceConfig::Current();
    ASSERT_TRUE(config.Set("chat_time_scale", std::to_string(ChatTimeScale()), "held messages"));
    ServiceConfig::Install(std::make_shared<const ServiceConfig>(std::move(config)));
  }

  // Signed in through the screens, #general open.
  void OpenGeneral(SubdomainViewController* first = nullptr) {
    ASSERT_NE(first ? SignInThroughTheScreens(*first) : SignInThroughTheScreens(), nullptr);
    ClickConversation(QStringLiteral("c1"));
    ASSERT_EQ(Chat().channelID(), QStringLiteral("c1"));
  }

  // The app's send time-out as its chat connection counts it.
  milliseconds SendTimeOut() const {
    const double scale = XmppClient::SharedClient()->timeScale;
    EXPECT_DOUBLE_EQ(scale, ChatTimeScale()) << "the setting reaches the app's chat connection";
    return milliseconds(
        std::llround(BXCDirector::defaultDirector()->connectTimeoutSeconds * 1000 * scale));
  }

  // The service goes as a crash ends it, while the app is connected; the app
  // shows it lost the connection.
  void KillService() {
    ASSERT_TRUE(WaitFor([&] { return List().connectionState() == BXCConnectionStateConnected; }));
    service().Kill();
    ASSERT_TRUE(WaitFor([&] { return List().connectionState() != BXCConnectionStateConnected; }));
  }

  // The service killed for `outage`: its first message typed as it goes,
  // the second a `parts`th of the way in; returns another `parts`th on, with
  // that part's length.
  milliseconds TypeThroughOutage(const Outage& outage, int parts) {
    const milliseconds part(std::llround(SendTimeOut().count() * outage.timeOuts / parts));
    KillService();
    if (HasFatalFailure()) return part;
    Type(outage.first);
    QTest::qWait(static_cast<int>(part.count()));
    Type(outage.second);
    QTest::qWait(static_cast<int>(part.count()));
    return part;
  }

  // `text` typed in #general and sent with Return, as the user does.
  void Type(const char* text) {
    auto* const input = Chat().view()->findChild<BXKTextView*>(QStringLiteral("_chatInputView"));
    ASSERT_NE(input, nullptr);
    QTest::keyClicks(input, QString::fromLatin1(text));
    QTest::keyClick(input, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !RowsOf(text).empty(); })) << text;
  }

  std::vector<std::shared_ptr<BXKChatData>> RowsOf(const std::string& text) const {
    std::vector<std::shared_ptr<BXKChatData>> rows;
    for (const auto& row : Chat().chatDatas()) {
      if (row->message() && row->message()->text() == text) rows.push_back(row);
    }
    return rows;
  }

  // One row of `text` that spins: it waits for the connection, not failed.
  bool ShowsWaiting(const std::string& text) const {
    const auto rows = RowsOf(text);
    if (rows.size() != 1) return false;
    BXKChatData& row = *rows.front();
    return Shown(row.statusProgressIndicator()) && row.statusProgressIndicator()->isAnimating() &&
           !Shown(row.statusImageView());
  }

  // One row of `text`, on the screen: the service's copy, with neither the
  // spinner nor the failed mark.
  bool ShowsSent(const std::string& text) const {
    const auto rows = RowsOf(text);
    if (rows.size() != 1) return false;
    BXKChatData& row = *rows.front();
    return row.message()->state() == BXCMessageStateNormal &&
           row.message()->messageID().rfind("srv", 0) == 0 &&
           !Shown(row.statusProgressIndicator()) && !Shown(row.statusImageView()) &&
           ShowsOwnInk(ShownPixels(*Chat().view()->window()), *row.view());
  }

  // The bodies of the messages the service got from the app, in the order it got them.
  std::vector<std::string> Received() {
    static const std::regex body("<body>([^<]*)</body>");
    std::vector<std::string> bodies;
    for (const Json& stanza : SentGroupchats()) {
      std::smatch found;
      const std::string xml = json::Text(stanza, "xml");
      if (std::regex_search(xml, found, body)) bodies.push_back(found[1]);
    }
    return bodies;
  }

  // The service up again, the outage's messages shown sent; each of
  // `typed` so far reached it once, in the order typed.
  void ExpectDeliveredOnceInOrder(const Outage& outage, const std::vector<std::string>& typed) {
    EXPECT_TRUE(WaitFor([&] { return ShowsSent(outage.first) && ShowsSent(outage.second); }))
        << outage.timeOuts << " time-outs: " << RowsOf(outage.first).size() << " and "
        << RowsOf(outage.second).size() << " rows";
    // A second copy would go at the connection, with the first.
    DrainEvents();
    EXPECT_EQ(Received(), typed) << outage.timeOuts << " time-outs";
  }
};

TEST_F(HeldMessagesWalkTest, MessagesTypedInAnOutageGoOnceInOrderWhenTheServiceIsBack) {
  ASSERT_NO_FATAL_FAILURE(OpenGeneral());
  std::vector<std::string> typed;
  for (const Outage& outage : kOutages) {
    ASSERT_NO_FATAL_FAILURE(TypeThroughOutage(outage, 2));
    EXPECT_TRUE(ShowsWaiting(outage.first) && ShowsWaiting(outage.second))
        << "held past the time-out, " << outage.timeOuts << " time-outs";
    typed.insert(typed.end(), {outage.first, outage.second});
    ASSERT_TRUE(service().StartAgain());
    ExpectDeliveredOnceInOrder(outage, typed);
  }
}

TEST_F(HeldMessagesWalkTest, MessagesTypedBeforeAQuitGoOnceInOrderAfterTheNextSignIn) {
  ASSERT_NO_FATAL_FAILURE(OpenGeneral());
  std::vector<std::string> typed;
  for (const Outage& outage : kOutages) {
    milliseconds third{0};
    ASSERT_NO_FATAL_FAILURE(third = TypeThroughOutage(outage, 3));
    ASSERT_TRUE(Quit()) << "Ctrl+Q";
    SubdomainViewController& first = StartAgain();
    QTest::qWait(static_cast<int>(third.count()));
    typed.insert(typed.end(), {outage.first, outage.second});
    ASSERT_TRUE(service().StartAgain());
    ASSERT_NO_FATAL_FAILURE(OpenGeneral(&first));
    ExpectDeliveredOnceInOrder(outage, typed);
  }
}

}  // namespace
}  // namespace brixo::test
