#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/channels/AvatarInitials.h"
#include "app/channels/ChannelAddMemberCell.h"
#include "app/channels/ChannelAddMemberViewController.h"
#include "app/channels/ChannelMembersCell.h"
#include "app/channels/ChannelMembersViewController.h"
#include "app/kit/Constants.h"
#include "app/kit/ViewController/WindowController.h"
#include "cocoa/BXCUser.h"
#include "cocoa/BXCUserManager.h"
#include "tests/app/channels/channel_screens_fixture.h"
#include "tests/app/support/message_capture.h"
#include "tests/app/support/widget_pixels.h"

namespace brixo::test {
namespace {

using Names = std::vector<QString>;

class ChannelAddMemberTest : public ChannelScreensTest {
 protected:
  // The screen in a window of its own, as the segue shows it.
  static ChannelAddMemberViewController& ShowAddMember(const QString& channelID = kChannel) {
    auto window = WindowController::create(Instantiate<ChannelAddMemberViewController>(
        QStringLiteral("ChannelAddMemberViewController"), channelID));
    window->showWindow();
    auto& screen = *qobject_cast<ChannelAddMemberViewController*>(window->contentViewController());
    // The team is read off the GUI thread.
    EXPECT_TRUE(WaitFor([&screen] { return !screen.readOnItsWay(); }));
    return screen;
  }

  static QLineEdit& SearchField(ViewController& screen) {
    return *screen.view()->findChild<QLineEdit*>(QStringLiteral("_searchField"));
  }

  // The display names of the rows shown, top to bottom.
  static Names Shown(ViewController& screen) {
    Names names;
    for (int row = 0; row < Table(screen).numberOfRows(); ++row) {
      names.push_back(RowAt<ChannelAddMemberCell>(screen, row).nameLabel()->text());
    }
    return names;
  }

  static void Search(ViewController& screen, const QString& text) {
    QLineEdit& field = SearchField(screen);
    field.selectAll();
    if (text.isEmpty()) {
      QTest::keyClick(&field, Qt::Key_Backspace);
    } else {
      QTest::keyClicks(&field, text);
    }
  }

  static void Invite(ViewController& screen, int row) {
    QTest::mouseClick(RowAt<ChannelAddMemberCell>(screen, row).inviteButton(), Qt::LeftButton);
  }
};

TEST_F(ChannelAddMemberTest, ListsTheActiveTeamOutsideTheChannelInCacheOrder) {
  struct Case {
    QString channelID;
    QString title;
    Names names;
  };
  const std::vector<Case> cases = {
      {kChannel, "Add channel member", {"Hannah", "Dave", "Zed"}},
      {kGroup, "Add group member", {"Me", "<b>Bob</b>[U+202E]", "Helper", "Hannah", "Dave", "Zed"}},
      {kEmptyChannel,
       "Add channel member",
       {"Me", "Ann", "<b>Bob</b>[U+202E]", "Helper", "Hannah", "Dave", "Zed"}},
      {"no-such-channel", "Add channel member", {}},
      {"", "Add channel member", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channelID.toStdString());
    ChannelAddMemberViewController& screen = ShowAddMember(c.channelID);
    EXPECT_EQ(screen.windowController()->window()->windowTitle(), c.title);
    EXPECT_EQ(Shown(screen), c.names);
  }
  ChannelAddMemberViewController& screen = ShowAddMember();
  auto& dave = RowAt<ChannelAddMemberCell>(screen, 1);
  EXPECT_EQ(dave.userID, "u7");
  EXPECT_EQ(dave.usernameLabel()->text(), "@dave@acme");
  EXPECT_EQ(dave.nameLabel()->textFormat(), Qt::PlainText);
  EXPECT_EQ(dave.inviteButton()->text(), "Invite");
  EXPECT_EQ(SearchField(screen).placeholderText(), "Search team members by name");
  QWidget* const window = screen.windowController()->window();
  EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
}

TEST_F(ChannelAddMemberTest, SearchMatchesDisplayOrUserNamesInAnyCase) {
  ChannelAddMemberViewController& screen = ShowAddMember(kGroup);
  const struct {
    QString text;
    Names names;
  } cases[] = {
      {"ANN", {"Hannah"}},
      {"@a", {"Dave"}},
      {"b>", {"<b>Bob</b>[U+202E]"}},
      {" zed", {}},
      {"e", {"Me", "Helper", "Dave", "Zed"}},
      {"", {"Me", "<b>Bob</b>[U+202E]", "Helper", "Hannah", "Dave", "Zed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    Search(screen, c.text);
    EXPECT_EQ(SearchField(screen).text(), c.text);
    EXPECT_EQ(Shown(screen), c.names);
  }
}

TEST_F(ChannelAddMemberTest, AnInviteDropsTheMemberAndShowsTheRestUnfiltered) {
  Reply("PUT", kInvitePath, {{"code", 200}});
  ChannelAddMemberViewController& screen = ShowAddMember();
  Search(screen, "han");
  ASSERT_EQ(Shown(screen), Names{"Hannah"});
  Invite(screen, 0);
  ASSERT_TRUE(WaitFor([&] { return Shown(screen) == Names{"Dave", "Zed"}; }));
  EXPECT_EQ(SearchField(screen).text(), "han");
  ASSERT_EQ(RequestsTo("PUT", kInvitePath).size(), 1u);
  EXPECT_EQ(json::Text(RequestsTo("PUT", kInvitePath).front(), "body"), R"({"uid": "u6"})");
  Search(screen, "av");
  EXPECT_EQ(Shown(screen), Names{"Dave"}) << "the next change filters again";
}

TEST_F(ChannelAddMemberTest, ARefusedInviteKeepsTheRowAndEachClickSendsOneRequest) {
  Refuse("PUT", kInvitePath);
  ChannelAddMemberViewController& screen = ShowAddMember();
  MessageCapture log;
  Invite(screen, 1);
  Invite(screen, 1);
  ASSERT_TRUE(WaitFor([&] {
    return log.messages().filter("Invite user to channel failed with error NOT_FOUND").size() == 2;
  }));
  DrainEvents();
  const std::vector<Json> requests = RequestsTo("PUT", kInvitePath);
  ASSERT_EQ(requests.size(), 2u);
  for (const Json& request : requests) EXPECT_EQ(json::Text(request, "body"), R"({"uid": "u7"})");
  EXPECT_EQ(Shown(screen), (Names{"Hannah", "Dave", "Zed"}));
}

TEST_F(ChannelAddMemberTest, EveryOpenScreenActsOnAClickUntilCancelClosesIt) {
  Reply("PUT", kInvitePath, {{"code", 200}});
  ChannelAddMemberViewController& closing = ShowAddMember();
  const QPointer<ChannelAddMemberViewController> closed(&closing);
  ChannelAddMemberViewController& staying = ShowAddMember();
  Invite(staying, 0);
  ASSERT_TRUE(WaitForRequests("PUT", kInvitePath, 2));
  ASSERT_TRUE(WaitFor([&] { return Shown(closing).size() == 2 && Shown(staying).size() == 2; }));

  QTest::mouseClick(closing.view()->findChild<QPushButton*>(QStringLiteral("_cancelButton")),
                    Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return closed.isNull(); }));
  Invite(staying, 0);
  ASSERT_TRUE(WaitFor([&] { return Shown(staying) == Names{"Zed"}; }));
  DrainEvents();
  const std::vector<Json> requests = RequestsTo("PUT", kInvitePath);
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(json::Text(requests.back(), "body"), R"({"uid": "u7"})");
}

TEST_F(ChannelAddMemberTest, AnInvitedMemberShowsInTheMemberListOnlyOnceItIsOpenedAgain) {
  Reply("PUT", kInvitePath, {{"code", 200}});
  ChannelMembersViewController& before = ShowInPanel(Instantiate<ChannelMembersViewController>(
      QStringLiteral("ChannelMembersViewController"), kChannel));
  ASSERT_TRUE(WaitFor([&] { return !before.membersOnTheirWay(); }));
  ChannelAddMemberViewController& screen = ShowAddMember();
  Invite(screen, 2);
  ASSERT_TRUE(WaitFor([&] { return Shown(screen).size() == 2; }));
  EXPECT_EQ(Table(before).numberOfRows(), 6);
  ChannelMembersViewController& after = ShowInPanel(Instantiate<ChannelMembersViewController>(
      QStringLiteral("ChannelMembersViewController"), kChannel));
  ASSERT_TRUE(WaitFor([&] { return !after.membersOnTheirWay(); }));
  ASSERT_EQ(Table(after).numberOfRows(), 7);
  EXPECT_EQ(RowAt<ChannelMembersCell>(after, 6).nameLabel()->text(), "Zed");
}

TEST_F(ChannelAddMemberTest, AvatarsLoadThroughTheKitLoaderAndOthersShowTheirInitial) {
  for (const char* path : {"/static/bxavatar/ann_80x80.png", "/static/bxavatar/hannah_80x80.png"}) {
    Route("GET", path,
          {{"raw_base64", SolidPng(Qt::red).toBase64().toStdString()},
           {"unsigned", true},
           {"headers", {{"Content-Type", "image/png"}}}});
  }
  ChannelMembersViewController& members = ShowInPanel(Instantiate<ChannelMembersViewController>(
      QStringLiteral("ChannelMembersViewController"), kChannel));
  ASSERT_TRUE(WaitFor([&] { return !members.membersOnTheirWay(); }));
  ChannelAddMemberViewController& group = ShowAddMember(kGroup);
  QLabel* const ann = RowAt<ChannelMembersCell>(members, 2).avatarImageView();
  QLabel* const hannah = RowAt<ChannelAddMemberCell>(group, 3).avatarImageView();
  const auto red = [](QLabel* avatar) {
    return avatar->pixmap().toImage().pixelColor(0, 0) == QColor(Qt::red);
  };
  EXPECT_TRUE(WaitFor([&] { return red(ann) && red(hannah); }));
  DrainEvents();
  for (const Json& request : RequestEvents()) {
    EXPECT_EQ(json::Text(request, "target").find("bad"), std::string::npos);
  }
  // Bob's address does not parse, Helper has none: each shows the initial.
  const auto users = BXCUserManager::defaultManager();
  ASSERT_NE(users, nullptr);
  for (auto [avatar, uid] :
       {std::pair(RowAt<ChannelMembersCell>(members, 3).avatarImageView(), "u3"),
        std::pair(RowAt<ChannelAddMemberCell>(group, 1).avatarImageView(), "u3"),
        std::pair(RowAt<ChannelAddMemberCell>(group, 2).avatarImageView(), "u5")}) {
    SCOPED_TRACE(uid);
    const std::shared_ptr<BXCUser> user = users->fetchUserFromCacheByUID(uid);
    ASSERT_NE(user, nullptr);
    const QSize side = avatar->size();
    EXPECT_EQ(avatar->pixmap().toImage(),
              AvatarInitials::picture(*user, side, kAvatarScale).toImage());
  }
}

// The initial is the first letter or digit, whole with its marks, in
// capitals: markup, spaces and emoji before it are passed over, and the user
// name stands in for a display name without one.
TEST(AvatarInitialsTest, TheInitialIsTheFirstLetterOrDigitOfTheNames) {
  struct Case {
    const char16_t* displayName;
    const char16_t* name;
    const char16_t* initial;
  };
  const std::vector<Case> cases = {
      {u"Ann", u"ann", u"A"},
      {u"<b>Mallory</b> <img src=x>", u"mallory", u"B"},
      {u"  \u00e9mile", u"emile", u"\u00c9"},
      {u"e\u0301mile", u"emile", u"E\u0301"},
      {u"\u65e5\u672c", u"nihon", u"\u65e5"},
      {u"\U0001F98A Fox", u"fox", u"F"},
      {u"\U0001F98A", u"fox", u"F"},
      {u"42 crew", u"crew", u"4"},
      {u"\u00dfler", u"ssler", u"\u00df"},
      {u"\u05e9\u05dc\u05d5\u05dd", u"shalom", u"\u05e9"},
      {u"\U0001D400bc", u"abc", u"\U0001D400"},
      {u"!!!", u"---", u""},
      {u"", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.displayName).toStdString());
    EXPECT_EQ(
        AvatarInitials::initialOf(QString::fromUtf16(c.displayName), QString::fromUtf16(c.name)),
        QString::fromUtf16(c.initial));
  }
}

// For any names: no initial only when neither holds a letter or a digit;
// else one whole character of them, in capitals.
TEST(AvatarInitialsTest, AnyNamesGiveOneWholeCharacterOfThemOrNone) {
  std::mt19937 random(1217);
  std::uniform_int_distribution<char32_t> point(0x20, 0x2FFFF);
  const auto name = [&] {
    QString made;
    for (int left = std::uniform_int_distribution<int>(0, 6)(random); left > 0; --left) {
      const char32_t c = point(random) % 3 == 0 ? point(random) % 0x80 + 0x20 : point(random);
      if (QChar::category(c) != QChar::Other_Surrogate) made += QString::fromUcs4(&c, 1);
    }
    return made;
  };
  const auto hasLetterOrDigit = [](const QString& text) {
    const QList<uint> points = text.toUcs4();
    return std::any_of(points.begin(), points.end(),
                       [](uint c) { return QChar::isLetterOrNumber(c); });
  };
  for (int n = 0; n < 2000; ++n) {
    const QString displayName = name();
    const QString userName = name();
    const QString initial = AvatarInitials::initialOf(displayName, userName);
    SCOPED_TRACE((displayName + QStringLiteral(" / ") + userName).toStdString());
    if (!hasLetterOrDigit(displayName) && !hasLetterOrDigit(userName)) {
      EXPECT_TRUE(initial.isEmpty());
      continue;
    }
    ASSERT_FALSE(initial.isEmpty());
    EXPECT_TRUE(QChar::isLetterOrNumber(initial.toUcs4().value(0)));
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, initial);
    EXPECT_EQ(graphemes.toNextBoundary(), initial.size()) << "one character";
  }
}

}  // namespace
}  // namespace brixo::test
