/*
 * Checks the screen that invites team members to a channel, and the initials drawn for members
 * without an avatar picture. The screen tests open one or more screens through ShowAddMember,
 * which waits until the team is read, then type into the search field or click Invite and compare
 * the rows shown and the requests recorded. A row number is a place in the list as it is currently
 * shown, so its meaning changes after a search or an invite. The initials tests call
 * AvatarInitials directly, first with chosen names and then with generated ones held against
 * general rules.
 */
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
    // The reference is good only while the screen is open: Cancel destroys the screen, which a
    // later test watches through a QPointer.
    return screen;
  }

  static QLineEdit& SearchField(ViewController& screen) {
    // The field is found by its object name, so renaming it in the screen needs the same change
    // here.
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

  // Replaces the field's text as a user would: everything is selected, so the first key typed
  // overwrites it. An empty text has no key to type, hence the Backspace, which deletes the
  // selection.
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
  // The expected names are the active team minus the channel's members. The empty channel
  // therefore lists all seven, while the group, whose one member is Ann, lists the other six. An
  // unknown or empty channel ID lists nobody, not the whole team.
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
  // Plain text keeps a name such as Bob's from being rendered as markup: its tags show as typed.
  EXPECT_EQ(dave.nameLabel()->textFormat(), Qt::PlainText);
  EXPECT_EQ(dave.inviteButton()->text(), "Invite");
  EXPECT_EQ(SearchField(screen).placeholderText(), "Search team members by name");
  QWidget* const window = screen.windowController()->window();
  EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
}

// The search looks for the text anywhere in either name: "ANN" finds Hannah by the middle of her
// display name, and "@a" finds Dave by his user name dave@acme. Markup counts as ordinary
// characters, so "b>" finds Bob. Spaces are not trimmed, so " zed" finds nobody.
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
  // The cases share one screen, which shows that each search starts from the whole list: "e" finds
  // four members although the searches before it left one row or none.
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
  // The list is rebuilt without Hannah and without the filter, while the field still says "han".
  // Text and rows agree again only at the next edit, which the last step checks with "av".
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
  // Both clicks are made without waiting for an answer. A refusal leaves the rows alone, so row 1
  // is Dave each time and both requests carry u7.
  Invite(screen, 1);
  Invite(screen, 1);
  // Two logged failures show that both answers have come in. Only after that does the unchanged
  // list prove that a refusal removes nothing.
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
  // Taken before Cancel is clicked, because the plain reference dangles once the screen is
  // destroyed; the QPointer turns null at that moment.
  const QPointer<ChannelAddMemberViewController> closed(&closing);
  ChannelAddMemberViewController& staying = ShowAddMember();
  Invite(staying, 0);
  // One click in one screen gives two requests, one from each open screen, and both lists lose
  // Hannah.
  ASSERT_TRUE(WaitForRequests("PUT", kInvitePath, 2));
  ASSERT_TRUE(WaitFor([&] { return Shown(closing).size() == 2 && Shown(staying).size() == 2; }));

  QTest::mouseClick(closing.view()->findChild<QPushButton*>(QStringLiteral("_cancelButton")),
                    Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return closed.isNull(); }));
  Invite(staying, 0);
  ASSERT_TRUE(WaitFor([&] { return Shown(staying) == Names{"Zed"}; }));
  DrainEvents();
  const std::vector<Json> requests = RequestsTo("PUT", kInvitePath);
  // Two requests came from the first click and one from the second, as only one screen is left to
  // act. Draining events first gives a stray fourth request the chance to show up.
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
  // The open list still has its add row and five members. The list opened afterwards reads the
  // members anew and has seven rows, with Zed last at row 6.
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
  // Ann is row 2 of the member list, after the add row and the user. Hannah is row 3 of the
  // group's add list, which has no add row: Me, Bob, Helper, Hannah.
  QLabel* const ann = RowAt<ChannelMembersCell>(members, 2).avatarImageView();
  QLabel* const hannah = RowAt<ChannelAddMemberCell>(group, 3).avatarImageView();
  // The routed pictures are one solid colour, so a single pixel tells whether the picture has
  // arrived.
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
    // The expected picture is built from the cached user at the label's own size, because the
    // comparison is pixel for pixel.
    const QSize side = avatar->size();
    EXPECT_EQ(avatar->pixmap().toImage(),
              AvatarInitials::picture(*user, side, kAvatarScale).toImage());
  }
}

// The initial is the first letter or digit with at most three of its marks,
// in capitals: markup, spaces, emoji, flags and controls before it are passed
// over, and the user name stands in for a display name without one.
TEST(AvatarInitialsTest, TheInitialIsTheFirstLetterOrDigitOfTheNames) {
  struct Case {
    QString displayName;
    QString name;
    QString initial;
  };
  // Reads up to the terminating zero. A lone surrogate cannot be written as an escape in a
  // literal, so the case that needs them adds them as QChar values.
  const auto text = [](const char16_t* units) { return QString::fromUtf16(units); };
  const QString acutes(20000, QChar(0x0301));
  // Markup is not parsed, only its punctuation is skipped: "<b>Mallory</b>" gives B, from the tag
  // itself. The sharp s stays as it is, since its capital would be two letters. The 150
  // exclamation marks push "Late" out of reach, so the user name supplies the E. With no letter or
  // digit in either name the initial is empty.
  const std::vector<Case> cases = {
      {text(u"Ann"), text(u"ann"), text(u"A")},
      {text(u"<b>Mallory</b> <img src=x>"), text(u"mallory"), text(u"B")},
      {text(u"  \u00e9mile"), text(u"emile"), text(u"\u00c9")},
      {text(u"e\u0301mile"), text(u"emile"), text(u"E\u0301")},
      {text(u"e\u0323\u0302"), text(u"e"), text(u"E\u0323\u0302")},
      {text(u"\u1112\u1161\u11ab"), text(u"han"), text(u"\u1112\u1161\u11ab")},
      {text(u"\u65e5\u672c"), text(u"nihon"), text(u"\u65e5")},
      {text(u"\U0001F98A Fox"), text(u"fox"), text(u"F")},
      {text(u"\U0001F98A"), text(u"fox"), text(u"F")},
      {text(u"\U0001F468\u200D\U0001F469\u200D\U0001F467 Kim"), text(u"kim"), text(u"K")},
      {text(u"\U0001F1FA\U0001F1F8\U0001F1FA Uma"), text(u"uma"), text(u"U")},
      {text(u"\u202E\u2067Zed\u202C"), text(u"zed"), text(u"Z")},
      {text(u"42 crew"), text(u"crew"), text(u"4")},
      {text(u"\u00dfler"), text(u"ssler"), text(u"\u00df")},
      {text(u"\u05e9\u05dc\u05d5\u05dd"), text(u"shalom"), text(u"\u05e9")},
      {text(u"\U0001D400bc"), text(u"abc"), text(u"\U0001D400")},
      {QString(QChar(0xD800)) + text(u"x") + QChar(0xDC00), text(u"x"), text(u"X")},
      // Any number of marks on one letter: the letter and its first three.
      {text(u"a") + acutes, text(u"a"), text(u"A") + acutes.left(3)},
      {text(u"!") + acutes + text(u"Bo"), text(u"bo"), text(u"B")},
      // A letter past what a line draws is not searched for.
      {QString(150, QChar(u'!')) + text(u"Late"), text(u"early"), text(u"E")},
      {text(u"!!!"), text(u"---"), text(u"")},
      {text(u""), text(u""), text(u"")},
  };
  for (const Case& c : cases) {
    // The trace is cut to 40 units because some of these names hold 20,000 marks.
    SCOPED_TRACE(c.displayName.left(40).toStdString());
    EXPECT_EQ(AvatarInitials::initialOf(c.displayName, c.name), c.initial);
  }
}

// The picture draws that short initial: a member named with 20,000 marks on
// one letter looks like one named with its first three.
TEST(AvatarInitialsTest, ThePictureOfAPiledUpNameDrawsItsShortInitial) {
  const QSize side(36, 36);
  const auto pictureOf = [&](const QString& displayName) {
    // Both users have the same ID and user name, so a difference between the pictures could only
    // come from the marks in the display name.
    const auto user =
        BXCUser::createWithUserID("u9", "ann", displayName.toStdString(), "", "", 0, 0, "", "", "");
    return AvatarInitials::picture(*user, side, 2.0).toImage();
  };
  const QString acutes(20000, QChar(0x0301));
  EXPECT_EQ(pictureOf(QStringLiteral("A") + acutes),
            pictureOf(QStringLiteral("A") + acutes.left(3)));
}

// Hostile names: pieces of plain text, piles of combining marks, emoji
// joined by ZWJ, runs of regional indicators, bidi controls and lone
// surrogates, of any length.
class HostileNames {
 public:
  // The same seed gives the same names on every run with one standard library. Another library may
  // give others, since the standard does not fix how uniform_int_distribution turns random bits
  // into numbers.
  explicit HostileNames(uint32_t seed) : random_(seed) {}

  QString next() {
    QString made;
    // Joins zero to five pieces, so empty names come up too.
    for (int left = below(6); left > 0; --left) made += piece();
    return made;
  }

 private:
  // Gives a number from 0 to bound - 1; bound must be at least 1.
  int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random_); }

  QString piece() {
    switch (below(7)) {
      case 0: {
        // Covers U+0020 to U+2FFFF, as the largest draw is 0x20 + 0x2FFDF. Surrogate values are no
        // characters of their own and give an empty piece here; the default case makes them
        // instead.
        const char32_t c = static_cast<char32_t>(0x20 + below(0x2FFE0));
        return QChar::category(c) == QChar::Other_Surrogate ? QString() : QString::fromUcs4(&c, 1);
      }
      case 1:
        return QString(QChar(u"AzÉ7ß日"[below(6)]));
      case 2:
        // Half the piles have at most 8 marks and the other half up to 30,000, so the limit of
        // three is tried from close by as well as from far off.
        return QString(1 + below(below(2) ? 30000 : 8), QChar(0x0300 + below(0x70)));
      case 3:
        return QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466")
            .repeated(1 + below(40));
      case 4:
        return QString::fromUtf16(u"\U0001F1FA\U0001F1F8").repeated(1 + below(300));
      case 5:
        return QString(
            QChar(u"\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069\u200F"[below(10)]));
      default:
        // Any value from U+D800 to U+DFFF. Two such pieces in a row may happen to form a valid
        // pair.
        return QString(QChar(static_cast<char16_t>(0xD800 + below(0x800))));
    }
  }

  std::mt19937 random_;
};

// Whatever the names hold, the initial is one short character: a capital
// letter or digit of theirs first, at most three more code points, and one
// character as a reader counts them; a name that begins with a letter or
// digit always gives its own.
TEST(AvatarInitialsTest, AnInitialOfAnyNamesIsOneShortCharacterOfThem) {
  HostileNames names(1217);
  for (int n = 0; n < 3000; ++n) {
    const QString displayName = names.next();
    const QString userName = names.next();
    const QString initial = AvatarInitials::initialOf(displayName, userName);
    SCOPED_TRACE((displayName.left(24) + QStringLiteral(" / ") + userName.left(24)).toStdString());
    // Two UTF-16 units are enough for the first code point, even one above U+FFFF. A second
    // character that comes along, whole or cut, is not looked at.
    const QList<uint> first = displayName.left(2).toUcs4();
    if (!first.isEmpty() && QChar::isLetterOrNumber(first.front())) {
      ASSERT_FALSE(initial.isEmpty());
      EXPECT_EQ(initial.toUcs4().front(), QChar::toUpper(first.front()));
    }
    // An empty initial is allowed past this point, since names may hold no letter or digit at all.
    if (initial.isEmpty()) continue;
    const QList<uint> points = initial.toUcs4();
    EXPECT_TRUE(QChar::isLetterOrNumber(points.front()));
    EXPECT_LE(points.size(), 4);
    // toUcs4 replaces a lone surrogate with U+FFFD, so finding that value would mean half a pair
    // got into the initial.
    EXPECT_FALSE(points.contains(0xFFFD)) << "no lone surrogate is drawn";
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, initial);
    EXPECT_EQ(graphemes.toNextBoundary(), initial.size()) << "one character";
    // Cuts off the leading letter, which takes two units above U+FFFF, because it may have been
    // capitalised and need not occur in the names. What remains, the marks, must stand in one of
    // them in the same order; an empty rest passes.
    const QString rest = initial.mid(QChar::requiresSurrogates(points.front()) ? 2 : 1);
    EXPECT_TRUE(displayName.contains(rest) || userName.contains(rest));
  }
}

}  // namespace
}  // namespace brixo::test
