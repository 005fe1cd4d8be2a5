/*
 * Drives a TabBarController over a signed-in session and checks its menus, entry column,
 * selection, presence dot and page links. The fixture signs in for each test, ShowBar() builds the
 * bar with its panes, and SetMe() swaps the session's user beneath it, which later menus must
 * reflect. Clicks are made by calling the bar's handlers directly. Presence choices travel to the
 * test service and back, so those tests poll with WaitFor(), while selection and page tests
 * compare results straight after the calls.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/kit/Additions/ColorAddition.h"
#include "app/kit/ViewController/ViewController.h"
#include "app/kit/Views/BXKButton.h"
#include "app/kit/Views/BXKUserStatusView.h"
#include "app/kit/Views/BXKView.h"
#include "app/shell/TabBarController.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/BXCUser.h"
#include "core/director/director.h"
#include "core/user/user.h"
#include "core/xmpp/xmpp_client.h"
#include "support/time_scale.h"
#include "tests/app/support/app_session_fixture.h"
#include "tests/app/support/message_capture.h"
#include "tests/app/support/shown_menu.h"
#include "tests/app/support/url_sink.h"

namespace brixo::test {
namespace {

QStringList Titles(const QMenu& menu) {
  QStringList titles;
  // iconText() falls back to the action's text without mnemonic marks, so a text of "Help &&
  // Feedback" compares as "Help & Feedback".
  for (const QAction* action : menu.actions()) titles.append(action->iconText());
  return titles;
}

// Records the reported indexes in call order, repeats included, and ignores the two controllers
// passed along.
class Selections : public QObject, public TabBarControllerDelegate {
 public:
  void didSelectTabBarIndex(TabBarController&, int64_t index, ViewController*,
                            ViewController*) override {
    heard.push_back(index);
  }
  std::vector<int64_t> heard;
};

class TabBarControllerTest : public AppSessionTest {
 protected:
  void SetUp() override {
    AppSessionTest::SetUp();
    // A fatal assertion in the base SetUp() returns only from that function, so it has to be
    // checked before signing in.
    if (HasFatalFailure()) return;
    director_ = SignIn("u1");
    ASSERT_NE(director_, nullptr);
    // Shortens the wait for an answer, so that a presence the service drops fails soon enough for
    // a test to see it.
    XmppClient::SharedClient()->timeoutSeconds = ScaledSeconds(1);
  }

  void TearDown() override {
    // The bar goes first because it was given raw pointers to the panes; the session they ran
    // under ends last.
    bar_.reset();
    panes_.clear();
    director_.reset();
    AppSessionTest::TearDown();
  }

  // A bar with `entries` entries, shown once.
  TabBarController& ShowBar(int entries) {
    // A second call replaces the bar, so references from an earlier call dangle. The earlier panes
    // stay in panes_ until TearDown().
    bar_ = std::make_unique<TabBarController>();
    for (int i = 0; i < entries; ++i) {
      panes_.push_back(std::make_unique<ViewController>());
      panes_.push_back(std::make_unique<ViewController>());
      // The pair just added is the last two elements: for the second entry of a first bar the size
      // is 4, giving panes 2 and 3.
      bar_->addViewController(panes_[panes_.size() - 2].get(), panes_.back().get(), std::nullopt,
                              std::nullopt, std::nullopt);
    }
    QWidget* const view = bar_->view();
    // The view gets its show events and layout without appearing on the desktop.
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(70, 600);
    view->show();
    return *bar_;
  }

  // The signed-in user as the session keeps it.
  static void SetMe(uint64_t role, int64_t permission, User::Status status = User::kStatusOnline) {
    Director* const core = Director::DefaultDirector();
    // Replaces the whole user under the same id; only role and status vary between calls, and the
    // permission is stored separately.
    core->set_me(User("u1", "name-u1", "User u1", "u1@brixo.test", "",
                      static_cast<User::Role>(role), User::kStateActive, false, "", "", "",
                      status));
    core->set_permission(permission);
  }

  // With no fill colour this gives an invalid QColor, which equals none of the expected colours.
  QColor DotColor() const { return bar_->userStatusView().fillColor().value_or(QColor()); }

  std::shared_ptr<BXCDirector> director_;
  std::unique_ptr<TabBarController> bar_;
  std::vector<std::unique_ptr<ViewController>> panes_;
};

TEST_F(TabBarControllerTest, TheTeamMenuFollowsRoleAndPermission) {
  TabBarController& bar = ShowBar(1);
  // The first two rows both carry 0x0100, yet only role 4 gets "Send invites", so that bit alone
  // is not enough. Adding 0x4000 to role 1 brings "Configure Integrations".
  const struct {
    uint64_t role;
    int64_t permission;
    QStringList titles;
  } cases[] = {
      {4, 0x0100, {"Send invites", "Open Team Site", "Open Team Setting", "Help & Feedback"}},
      {1, 0x4000 | 0x0100, {"Configure Integrations", "Open Team Site", "Help & Feedback"}},
      {1, 0, {"Open Team Site", "Help & Feedback"}},
  };
  for (const auto& c : cases) {
    // The bar is already showing, so the menu has to follow the user as it stands at the call, not
    // as it stood when the bar was built.
    SetMe(c.role, c.permission);
    EXPECT_EQ(Titles(*bar.teamMenu()), c.titles) << c.role << " " << c.permission;
  }
  EXPECT_EQ(Titles(*bar.personalMenu()), QStringList{"Your Account"});
}

// Each menu the bar opens is named, as a screen reader says it opening, by
// the button that opened it.
TEST_F(TabBarControllerTest, EachMenuIsNamedByItsButton) {
  TabBarController& bar = ShowBar(1);
  SetMe(1, 0);
  const std::pair<void (TabBarController::*)(), const char*> menus[] = {
      {&TabBarController::_statusButtonDidClick, "S_TOOLTIP_STATUS"},
      {&TabBarController::_personalActionButtonDidClick, "S_TOOLTIP_MORE"},
      {&TabBarController::_teamActionButtonDidClick, "S_TOOLTIP_TEAM"},
  };
  for (const auto& [open, name] : menus) {
    SCOPED_TRACE(name);
    (bar.*open)();
    // QPointer turns null when the menu is deleted, which the last wait of the loop relies on.
    QPointer<QMenu> menu;
    ASSERT_TRUE(WaitFor([&menu] {
      menu = ShownMenu();
      return menu != nullptr;
    }));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(menu.data())->text(QAccessible::Name),
              qtTrId(name));
    menu->close();
    // The old menu must be gone before the next round, or ShownMenu() could return it in place of
    // the new one.
    ASSERT_TRUE(WaitFor([&menu] { return menu.isNull(); })) << "the menu goes as it closes";
  }
}

TEST_F(TabBarControllerTest, TheEntryColumnSitsBelowTheLogoAndIsBuiltOncePerAppearance) {
  // Two more entries add 136 pixels, 68 apiece: 63 + 2 * 68 = 199.
  for (const auto& [entries, height] : {std::pair{1, 63}, std::pair{3, 199}}) {
    TabBarController& bar = ShowBar(entries);
    ASSERT_NE(bar.entryColumn(), nullptr);
    EXPECT_EQ(bar.entryColumn()->height(), height) << entries;
    const QWidget& logo = bar.logoButton();
    // The point mapped is the logo's lower edge in the view's coordinates; an edge at 60 would put
    // the column at 150.
    EXPECT_EQ(bar.entryColumn()->y(), logo.mapTo(bar.view(), QPoint(0, logo.height())).y() + 90);
  }
  // A second appearance of the same view must reuse the column: building it again would leave two
  // direct BXKView children.
  bar_->view()->hide();
  bar_->view()->show();
  DrainEvents();
  EXPECT_EQ(bar_->view()->findChildren<BXKView*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

TEST_F(TabBarControllerTest, SelectionReportsWritesAndOnlyChangedClicks) {
  TabBarController& bar = ShowBar(3);
  Selections selections;
  bar.setDelegate(&selections);
  bar.setSelectedIndex(0);
  bar.setSelectedIndex(0);
  // Button 100 stands for index 0, already selected, so nothing is reported; 102 stands for index
  // 2 and is. Writes through setSelectedIndex() are reported even when they repeat.
  bar._barButtonDidClick(100);
  bar._barButtonDidClick(102);
  // Index 7 lies beyond the three entries: it is stored but the delegate hears nothing.
  bar.setSelectedIndex(7);
  EXPECT_EQ(selections.heard, std::vector<int64_t>({0, 0, 2}));
  EXPECT_EQ(bar.selectedIndex(), 7);
}

TEST_F(TabBarControllerTest, PresenceMenuAndDotFollowTheServersAnswer) {
  TabBarController& bar = ShowBar(1);
  EXPECT_EQ(DotColor(), bxk::colorWithHexRGB(0xA4FFFA));
  const auto checked = [&bar] {
    QStringList titles;
    // The caller owns the menu, so the titles are copied out before it is destroyed on return.
    const std::unique_ptr<QMenu> menu = bar.statusMenu();
    for (const QAction* action : menu->actions()) {
      if (action->isChecked()) titles.append(action->text());
    }
    return titles;
  };
  // Changes the session's user without asking the service, to test the menu's mark apart from the
  // dot.
  SetMe(1, 0, User::kStatusAway);
  EXPECT_EQ(checked(), QStringList{"away"});
  SetMe(1, 0, User::kStatusOffline);
  EXPECT_TRUE(checked().isEmpty()) << "offline marks nothing";

  bar._awayStatusButtonDidClick();
  ASSERT_TRUE(WaitFor([this] { return DotColor() == bxk::colorWithHexRGB(0xF5A635); }));
  EXPECT_EQ(bar.userStatusView().userStatus(), BXCStatusTypeAway);
  bar._onlineStatusButtonDidClick();
  ASSERT_TRUE(WaitFor([this] { return DotColor() == bxk::colorWithHexRGB(0xA4FFFA); }));

  // The service now drops the user's own presence, so the next choice gets no answer and ends in
  // the shortened time-out.
  service().Command({{"op", "set"}, {"presence", "drop_own"}});
  // Capturing starts before the click so that the failure message cannot be missed.
  MessageCapture log;
  bar._busyStatusButtonDidClick();
  ASSERT_TRUE(WaitFor([&log] {
    return !log.messages().filter(QStringLiteral("set status failed with error ")).isEmpty();
  }));
  // The dot keeps the colour of the last confirmed status, online, since busy was never confirmed.
  EXPECT_EQ(DotColor(), bxk::colorWithHexRGB(0xA4FFFA));
}

// Each choice reaches the service as one presence stanza, and the menu
// opened afterwards marks it; a choice made twice is sent twice.
TEST_F(TabBarControllerTest, EachChosenPresenceIsSentOnceAndMarkedNextTime) {
  TabBarController& bar = ShowBar(1);
  // Rereads the service's event record on every call, so callers compare counts taken before and
  // after a choice.
  const auto presences = [this] {
    std::vector<std::string> sent;
    for (const Json& event : service().Events()) {
      if (json::Text(event, "event") == "stanza" && json::Text(event, "name") == "presence") {
        sent.push_back(json::Text(event, "xml"));
      }
    }
    return sent;
  };
  const auto marked = [&bar] {
    QStringList titles;
    const std::unique_ptr<QMenu> menu = bar.statusMenu();
    for (const QAction* action : menu->actions()) {
      if (action->isChecked()) titles.append(action->iconText());
    }
    return titles;
  };
  // The session's first presence, sent as it connects, may reach the service
  // only after the bar shows: counted before any choice, not as one's.
  ASSERT_TRUE(WaitFor([&] { return presences().size() == 1; }));
  const struct {
    const char* title;
    const char* wire;
  } choices[] = {{"away", "<show>away</show>"},
                 {"busy", R"(type="probe")"},
                 {"busy", R"(type="probe")"},
                 {"online", "<priority>5</priority>"}};
  for (const auto& choice : choices) {
    const size_t before = presences().size();
    const std::unique_ptr<QMenu> menu = bar.statusMenu();
    // The position comes from the menu's order, online 0, away 1, busy 2, so reordering the menu
    // breaks this lookup.
    QAction* const item = menu->actions().at(
        QStringList({"online", "away", "busy"}).indexOf(QLatin1String(choice.title)));
    item->trigger();
    ASSERT_TRUE(WaitFor([&] { return presences().size() > before; })) << choice.title;
    // On the repeated "busy" the mark is already there and this wait proves nothing new; the
    // stanza count above is what shows the second sending.
    ASSERT_TRUE(WaitFor([&] { return marked() == QStringList{choice.title}; })) << choice.title;
    DrainEvents();
    const std::vector<std::string> sent = presences();
    // Draining first gives a duplicate stanza time to show. With one presence at the start, the
    // four choices bring the count to 2, 3, 4 and 5.
    ASSERT_EQ(sent.size(), before + 1) << choice.title;
    EXPECT_NE(sent.back().find(choice.wire), std::string::npos) << sent.back();
  }
}

TEST_F(TabBarControllerTest, EveryPageOpensOnTheTeamsSite) {
  TabBarController& bar = ShowBar(1);
  UrlSink sink;
  // The calls follow the order of the expected list; the header and the account entry both lead to
  // the account page, so it appears twice.
  bar._userHeaderButtonDidClick();
  bar._accountSettingButtonDidClick();
  bar._configureIntegrationsButtonDidClick();
  bar._sendInvitesButtonDidClick();
  bar._openTeamSiteButtonDidClick();
  bar._openTeamSettingButtonDidClick();
  bar._helpButtonDidClick();
  QStringList opened;
  for (const QUrl& url : sink.opened) opened.append(url.toString());
  const QString site = QStringLiteral("https://acme.brixo.test");
  EXPECT_EQ(opened, QStringList({site + "/account/setting", site + "/account/setting",
                                 site + "/services", site + "/admin/invites", site + "/dashboard",
                                 site + "/admin", site + "/help"}));
}

// A desktop with no browser (no xdg-open, no $BROWSER) cannot open the page:
// the user is told once, in place of nothing happening.
TEST_F(TabBarControllerTest, YourAccountWithoutABrowserSaysSo) {
  TabBarController& bar = ShowBar(1);
  const QTemporaryDir emptyPath;
  ASSERT_TRUE(emptyPath.isValid());
  const QByteArray path = qgetenv("PATH");
  const QByteArray browser = qgetenv("BROWSER");
  const QByteArray defaultBrowser = qgetenv("DEFAULT_BROWSER");
  // Points PATH at an empty folder, so no browser or opener can be found by name.
  qputenv("PATH", emptyPath.path().toLocal8Bit());
  qunsetenv("BROWSER");
  qunsetenv("DEFAULT_BROWSER");
  bar._accountSettingButtonDidClick();
  // Restored before the check, as the environment is shared by the whole process.
  qputenv("PATH", path);
  // A null value means the variable was unset, unlike an empty one; writing it back would leave it
  // set but empty.
  if (!browser.isNull()) qputenv("BROWSER", browser);
  if (!defaultBrowser.isNull()) qputenv("DEFAULT_BROWSER", defaultBrowser);
  // Nothing is waited for, so the alert must be recorded during the click itself, exactly once and
  // with the page's address in its text.
  EXPECT_EQ(
      app().alerts(),
      QStringList{qtTrId("S_NO_BROWSER_ALERT").arg("https://acme.brixo.test/account/setting")});
}

}  // namespace
}  // namespace brixo::test
