/*
 * Drives the direct-message picker through the session list that opens it, with members in the
 * cache and prepared server replies. A test calls OpenPicker first, since the other helpers read
 * the picker_ it sets. Type and PressMessages then act as the user would, and Shown and PickerOpen
 * read the outcome. Pressing a row's button posts to /api/session, so the tests that do so set up
 * the reply beforehand.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>

#include "app/kit/ViewController/WindowController.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/sessions/OpenDMCellView.h"
#include "app/sessions/OpenDMViewController.h"
#include "cocoa/BXCUser.h"
#include "tests/app/support/conversation_refs.h"
#include "tests/app/support/message_capture.h"
#include "tests/app/support/session_list_fixture.h"

namespace brixo::test {
namespace {

// The membership state goes by the key "status".
Json Member(const std::string& uid, const std::string& name, const std::string& displayName,
            int state = 1, int role = 1) {
  return {{"uid", uid},
          {"name", name},
          {"display_name", displayName},
          {"status", state},
          {"role", role}};
}

// The list's team plus members without a direct message: u1 (the user),
// Bob, Cleo and Dan as the list has them, then newcomers.
class OpenDMViewControllerTest : public SessionListTest {
 protected:
  void SetUp() override {
    SessionListTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so the failure has to be
    // looked up here before the cache is filled.
    if (HasFatalFailure()) return;
    // These probe the rules of the offer: u1 is the user, u7 has state 2 and must stay out, u8 has
    // role 5 and must stay in, and u6 carries a control character in its name.
    const Json newcomers = Json::array(
        {Member("u1", "me", "Myself"), Member("u5", "tannex", "Team Annex"),
         Member("u6", "annex2\u202E", "Bob Two"), Member("u7", "anngone", "Ann Gone", 2),
         Member("u8", "annbot", "Ann Bot", 1, 5), Member("u9", "mary", "Mary Ann")});
    FillCaches({{"users", newcomers}});
  }

  // The picker as the add menu opens it, in its own window.
  OpenDMViewController& OpenPicker() {
    MakeList();
    list_->_addChatItemDidClick();
    EXPECT_EQ(app().segues().back().identifier, QStringLiteral("session2opendm"));
    picker_ = qobject_cast<OpenDMViewController*>(app().segues().back().destination);
    EXPECT_NE(picker_, nullptr);
    return *picker_;
  }

  QStringList Shown() const {
    QStringList names;
    for (const auto& user : picker_->usersDataSource()) {
      names.append(QString::fromStdString(user->displayName()));
    }
    return names;
  }

  void Type(const QString& text) {
    // Keys are added to what the field holds, so it is emptied first.
    picker_->searchField().clear();
    QTest::keyClicks(&picker_->searchField(), text);
  }

  void PressMessages(int row) {
    auto* const cell =
        dynamic_cast<OpenDMCellView*>(picker_->contactsTableView().rowViewAtRow(row, true));
    ASSERT_NE(cell, nullptr);
    cell->messageButton()->click();
  }

  bool PickerOpen() const {
    // QPointer turns null when the picker is deleted, so a destroyed picker counts as closed and
    // the later calls are not reached.
    return picker_ && picker_->windowController() && picker_->view()->window()->isVisible();
  }

  QPointer<OpenDMViewController> picker_;
};

TEST_F(OpenDMViewControllerTest, OffersActiveMembersWithoutASessionAndSearchesBothNames) {
  OpenDMViewController& picker = OpenPicker();
  const QStringList all = {"Dan", "Team Annex", "Bob Two", "Ann Bot", "Mary Ann"};
  EXPECT_EQ(Shown(), all) << "not the user, Bob, Cleo nor the inactive member; the bot stays";
  EXPECT_EQ(picker.view()->windowTitle(), QStringLiteral("Open a direct message"));

  Type(QStringLiteral("ann"));
  // Bob Two has no "ann" in the shown name and matches through annex2.
  EXPECT_EQ(Shown(), QStringList({"Team Annex", "Bob Two", "Ann Bot", "Mary Ann"}));
  EXPECT_EQ(picker.contactsTableView().numberOfRows(), 4);
  auto* const row = dynamic_cast<OpenDMCellView*>(picker.contactsTableView().rowViewAtRow(1, true));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->usernameLabel()->text(), QStringLiteral("@annex2[U+202E]"));
  EXPECT_EQ(row->messageButton()->text(), QStringLiteral("Messages"));
  // These four names hold a space and Dan does not. A space taken for an empty search would bring
  // Dan back.
  Type(QStringLiteral(" "));
  EXPECT_EQ(Shown(), QStringList({"Team Annex", "Bob Two", "Ann Bot", "Mary Ann"}));
  Type(QStringLiteral("ANN BOT"));
  EXPECT_EQ(Shown(), QStringList{"Ann Bot"});
  picker.searchField().clear();
  picker.controlTextDidChange(QString());
  EXPECT_EQ(Shown(), all);
}

TEST_F(OpenDMViewControllerTest, AnOpenedSessionIsAnnouncedClosesThePickerAndIsSelected) {
  Route("POST", "/api/session",
        {{"hold", true}, {"body", {{"code", 200}, {"data", IMJson("d4", "u4", false)}}}});
  OpenPicker();
  ASSERT_TRUE(WaitFor([this] { return PickerOpen(); }));
  // Row 0 is Dan, u4, whom the held reply names. The second click comes while the first request is
  // unanswered, and both must reach the server before the release.
  PressMessages(0);
  PressMessages(0);
  ASSERT_TRUE(WaitFor([this] {
    int held = 0;
    for (const Json& request : RequestEvents()) {
      held += json::Text(request, "target") == "/api/session" ? 1 : 0;
    }
    return held == 2;
  }));
  Release("POST", "/api/session");
  ASSERT_TRUE(WaitFor([this] { return list_->selectedChannel() == Conv(2, "d4"); }));
  EXPECT_EQ(list_->sessionOutlineView().selectedRow(), list_->sessionItem().rowForChannelID("d4"));
  ASSERT_TRUE(WaitFor([this] { return !PickerOpen(); }));
}

TEST_F(OpenDMViewControllerTest, AFailedOpenLeavesThePickerAsItWas) {
  Reply("POST", "/api/session", {{"code", 404}});
  OpenDMViewController& picker = OpenPicker();
  ASSERT_TRUE(WaitFor([this] { return PickerOpen(); }));
  Type(QStringLiteral("ann"));
  const QStringList before = Shown();
  MessageCapture log;
  PressMessages(0);
  // The log line marks the point where the failure has been handled; checks made sooner could pass
  // before the reply arrived.
  ASSERT_TRUE(WaitFor([&log] {
    return !log.messages().filter(QStringLiteral("Open DM failed with error ")).isEmpty();
  }));
  EXPECT_TRUE(PickerOpen());
  EXPECT_EQ(Shown(), before);
  EXPECT_EQ(picker.searchField().text(), QStringLiteral("ann"));
}

}  // namespace
}  // namespace brixo::test
