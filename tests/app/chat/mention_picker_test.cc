/*
 * Drives the mention picker through the calls a composer makes: it opens on a channel, is filtered
 * as text is typed, anchored to the caret, moved through with the arrows and asked to pick. Users
 * and channels are put into the caches first, and the picker's view becomes a child of a plain
 * widget standing for the chat view. A filter changes the listed users, the view's height and the
 * highlight together, and picks arrive in the recorder as user ids. Further tests cover what a
 * screen reader is told, names with markup or line breaks, and a delegate or chat view that goes
 * away before the picker.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/chat/SelectContactsCell.h"
#include "app/chat/SelectContactsViewController.h"
#include "app/kit/Views/BXKTableView.h"
#include "cocoa/BXCUser.h"
#include "tests/app/support/app_session_fixture.h"

namespace {

using brixo::Json;
using brixo::test::WaitFor;

// User status values. Only m4 gets the inactive one, and it must not be listed.
constexpr int kActive = 1;
constexpr int kInactive = 2;

Json UserJson(const char* uid, const char* name, const char* displayName, int status = kActive) {
  return {{"uid", uid}, {"name", name}, {"display_name", displayName}, {"status", status}};
}

// Members carry only their uid, so the names shown have to come from the cached users. The
// channel's id doubles as its name.
Json ChannelJson(const char* id, const std::vector<const char*>& uids) {
  Json members = Json::array();
  for (const char* uid : uids) members.push_back({{"uid", uid}});
  return {{"_id", id}, {"name", id}, {"members", members}};
}

// Records the members the picker hands over.
class MentionPickRecorder : public QObject, public SelectContactsViewControllerDelegate {
 public:
  void didSelecteContacts(SelectContactsViewController&,
                          const std::shared_ptr<BXCUser>& user) override {
    picked.push_back(user->userID());
  }
  std::vector<std::string> picked;
};

// The signed-in user is u1; "mentions" has Ann (m2), Anna (m3), an inactive
// member and the user; "mentions7" has seven active others. Ids of their own,
// since the caches of one test program outlive its tests.
class MentionPickerTest : public brixo::test::AppSessionTest {
 protected:
  void SetUp() override {
    AppSessionTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(SignIn("u1"), nullptr);
    // m5's display name holds markup and a right-to-left override, and m11's holds m10's whole
    // display name between line breaks. Both are there for the tests of how rows draw.
    FillCaches({{"users",
                 {UserJson("u1", "myself", "Me"), UserJson("m2", "ann", "Ann"),
                  UserJson("m3", "anna", "Anna"), UserJson("m4", "annex", "Annette", kInactive),
                  UserJson("m5", "bo", "<b>Bo</b>\u202E"), UserJson("m6", "cy", "Cy"),
                  UserJson("m7", "di", "Di"), UserJson("m8", "ed", "Ed"),
                  UserJson("m9", "fay", "Fay"), UserJson("m10", "bob", "Bob Builder"),
                  UserJson("m11", "eve", "Eve\nBob Builder\nsays")}},
                {"channels",
                 {ChannelJson("mentions", {"m2", "u1", "m4", "m3"}),
                  ChannelJson("mentions7", {"m2", "m3", "m5", "m6", "m7", "m8", "m9"}),
                  ChannelJson("lookalike", {"m10", "m11"})}}});
    chatView_ = std::make_unique<QWidget>();
    chatView_->resize(600, 400);
  }

  void TearDown() override {
    // The picker goes while the parent of its view is still alive. The opposite order has a test
    // of its own.
    picker_.reset();
    chatView_.reset();
    AppSessionTest::TearDown();
  }

  // A picker for `channelID`, its view a child of the chat view, as the
  // composer opens one.
  SelectContactsViewController& Open(const std::string& channelID) {
    // A second call destroys the earlier picker, so a reference from the first call must not be
    // used after it.
    picker_ = std::make_unique<SelectContactsViewController>();
    picker_->setChannelID(QString::fromStdString(channelID));
    picker_->setDelegate(&recorder_);
    QWidget* const view = picker_->view();
    // setParent leaves a widget hidden, so show() has to come after it.
    view->setParent(chatView_.get());
    view->move(40, 200);
    chatView_->show();
    view->show();
    return *picker_;
  }

  std::vector<std::string> Listed() const {
    std::vector<std::string> uids;
    for (const auto& user : picker_->users()) uids.push_back(user->userID());
    return uids;
  }

  SelectContactsCell* Cell(int row) const {
    // Null when the row has no view or one of another type.
    return dynamic_cast<SelectContactsCell*>(picker_->contactTableView()->rowViewAtRow(row, true));
  }

  std::unique_ptr<QWidget> chatView_;
  std::unique_ptr<SelectContactsViewController> picker_;
  MentionPickRecorder recorder_;
};

TEST_F(MentionPickerTest, ListsActiveOthersMatchingUserNameOrDisplayNameCaseSensitively) {
  SelectContactsViewController& picker = Open("mentions");
  // The channel names m2, u1, m4 and m3. The user and the inactive member drop out and the rest
  // keep their order.
  EXPECT_EQ(Listed(), (std::vector<std::string>{"m2", "m3"}));
  struct Case {
    const char* filter;
    std::vector<std::string> listed;
  };
  const std::vector<Case> cases = {
      {"an", {"m2", "m3"}},  // user names
      {"Anna", {"m3"}},      // display name only
      {"nna", {"m3"}},       // inside both
      {"AN", {}},            // another letter case matches nothing
      {"Annette", {}},       // inactive
      {"myself", {}},        // the user
      {"", {"m2", "m3"}},    // everyone again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(picker.filterContacts(QString::fromUtf8(c.filter)),
              static_cast<int>(c.listed.size()));
    EXPECT_EQ(Listed(), c.listed);
    // The height follows the number of matches, down to 0 for none.
    EXPECT_EQ(picker.view()->size(), QSize(153, SelectContactsViewController::kRowPitch *
                                                    static_cast<int>(c.listed.size())));
    // No caret has been given, so resizing leaves the top left corner where Open put it.
    EXPECT_EQ(picker.view()->pos(), QPoint(40, 200));
  }
}

TEST_F(MentionPickerTest, TheBottomEdgeStaysAboveTheCaretAndTheLeftEdgeInsideTheChatView) {
  SelectContactsViewController& picker = Open("mentions7");
  const QRect caret(100, 300, 1, 18);
  picker.anchorToCaret(caret, 15);
  // The left edge is 100 - 15 = 85. The bottom edge stays 5 above the caret's top, so the top is
  // 300 - 5 - 164 = 131.
  EXPECT_EQ(picker.view()->geometry(), QRect(85, 300 - 5 - 164, 153, 164));
  struct Case {
    const char* filter;
    int height;
  };
  // A row is 32 high: "a" matches ann, anna and fay for 96, and "fa" only fay. All seven would
  // need 224 and are capped at 164.
  for (const Case& c : {Case{"a", 96}, Case{"fa", 32}, Case{"x", 0}, Case{"", 164}}) {
    SCOPED_TRACE(c.filter);
    picker.filterContacts(QString::fromLatin1(c.filter));
    EXPECT_EQ(picker.view()->height(), c.height);
    // QRect::bottom() is top + height - 1, hence the extra 1. It holds for height 0 too, where the
    // top is 295.
    EXPECT_EQ(picker.view()->geometry().bottom(), 300 - 5 - 1);
  }
  picker.anchorToCaret(QRect(590, 300, 1, 18), 15);
  // 590 - 15 = 575 would put the right edge at 728, past the chat view's 600, so the view is moved
  // left to 447.
  EXPECT_EQ(picker.view()->x(), 600 - 153);
}

TEST_F(MentionPickerTest, NoMatchShrinksToNothingWithoutReloadingTheTable) {
  SelectContactsViewController& picker = Open("mentions");
  ASSERT_EQ(picker.contactTableView()->numberOfRows(), 2);
  EXPECT_EQ(picker.filterContacts(QStringLiteral("anx")), 0);
  EXPECT_EQ(picker.view()->height(), 0);
  // The table keeps its two old rows while no user is listed, so moving and picking must go by the
  // users and not by the table's rows.
  EXPECT_EQ(picker.contactTableView()->numberOfRows(), 2);
  // Nothing to pick or move to.
  picker.heighLightNextRow();
  picker.heighLightLastRow();
  picker.tableViewDidSelectRowIsForClick(false);
  EXPECT_TRUE(recorder_.picked.empty());
}

TEST_F(MentionPickerTest, ArrowsWrapAroundAndEnterPicksTheHighlightedMember) {
  SelectContactsViewController& picker = Open("mentions7");
  ASSERT_EQ(picker.users().size(), 7u);
  EXPECT_EQ(picker.highlightedRow(), 0);
  EXPECT_TRUE(Cell(0)->isHighlighted());

  picker.heighLightLastRow();  // up from the first goes to the last
  EXPECT_EQ(picker.highlightedRow(), 6);
  EXPECT_FALSE(Cell(0)->isHighlighted());
  EXPECT_TRUE(Cell(6)->isHighlighted());
  picker.heighLightNextRow();  // down from the last goes to the first
  EXPECT_EQ(picker.highlightedRow(), 0);
  picker.heighLightNextRow();
  // Picks the highlighted row, as Enter does. The highlight went from 0 to 1, which is m3.
  picker.tableViewDidSelectRowIsForClick(false);
  EXPECT_EQ(recorder_.picked, (std::vector<std::string>{"m3"}));

  // A narrowed list highlights its first row again.
  EXPECT_EQ(picker.filterContacts(QStringLiteral("fa")), 1);
  // The highlight stood on row 1, which a list of one no longer has.
  EXPECT_EQ(picker.highlightedRow(), 0);
  picker.tableViewDidSelectRowIsForClick(false);
  EXPECT_EQ(recorder_.picked, (std::vector<std::string>{"m3", "m9"}));
}

// The keyboard stays in the input: a screen reader reads the highlighted
// member as the list's selected and focused row, and only that one.
TEST_F(MentionPickerTest, TheHighlightedRowIsTheListsSelectedAndFocusedRow) {
  SelectContactsViewController& picker = Open("mentions7");
  BXKTableView& table = *picker.contactTableView();
  QAccessibleInterface* const list = QAccessible::queryAccessibleInterface(&table);
  ASSERT_NE(list, nullptr);
  // A row counts as read only when its own state says selected and focused and the list names it
  // as its focused child.
  const auto read = [&](int row) {
    QAccessibleInterface* const face = QAccessible::queryAccessibleInterface(Cell(row));
    return face->state().selected && face->state().focused && list->focusChild() == face;
  };
  ASSERT_TRUE(WaitFor([&] { return read(0); })) << "read once the picker shows";
  picker.heighLightNextRow();
  EXPECT_TRUE(read(1));
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(Cell(0))->state().selected);
  picker.heighLightLastRow();
  // The first step goes from row 1 to 0, the second wraps around to 6.
  picker.heighLightLastRow();
  EXPECT_TRUE(read(6));
  EXPECT_EQ(picker.filterContacts(QStringLiteral("fa")), 1);
  EXPECT_TRUE(read(0)) << "a narrowed list reads its first row";
}

TEST_F(MentionPickerTest, SevenMembersFillTheMaximumHeightAndTheHighlightScrollsIntoView) {
  SelectContactsViewController& picker = Open("mentions7");
  EXPECT_EQ(picker.view()->size(), QSize(153, 164));
  QScrollBar* const scroll = picker.contactTableView()->verticalScrollBar();
  EXPECT_EQ(scroll->value(), 0);
  picker.heighLightLastRow();
  EXPECT_GT(scroll->value(), 0);
  const QRect last = picker.contactTableView()->rectOfRow(6);
  // The list scrolls just far enough for the last row to end on the viewport's bottom line.
  // rectOfRow counts from the top of the content, so the scroll value is taken off.
  EXPECT_EQ(last.bottom() - scroll->value(), picker.contactTableView()->viewport()->height() - 1);
}

TEST_F(MentionPickerTest, RowsShowTheDisplayNameAsPlainTextAndAClickPicksItsRow) {
  SelectContactsViewController& picker = Open("mentions7");
  SelectContactsCell* const bo = Cell(2);
  ASSERT_NE(bo, nullptr);
  // The override is spelled out instead of reordering the text, and the plain text format keeps
  // the label from reading <b> as markup.
  EXPECT_EQ(bo->nameLabel()->text(), QStringLiteral("<b>Bo</b>[U+202E]"));
  EXPECT_EQ(bo->nameLabel()->textFormat(), Qt::PlainText);
  EXPECT_EQ(bo->usernameLabel()->text(), QStringLiteral("@bo"));
  EXPECT_FALSE(bo->usernameLabel()->isVisible());

  const QRect row = picker.contactTableView()->rectOfRow(1);
  // Mouse events of a scroll area go to its viewport. Nothing has scrolled yet, so the row's
  // rectangle fits there unshifted.
  QTest::mouseClick(picker.contactTableView()->viewport(), Qt::LeftButton, {}, row.center());
  EXPECT_TRUE(WaitFor([&] { return !recorder_.picked.empty(); }));
  EXPECT_EQ(recorder_.picked, (std::vector<std::string>{"m3"}));
}

// A name holding line breaks draws on one line, its breaks as escapes, and
// its row never looks like another member's.
TEST_F(MentionPickerTest, ANameWithLineBreaksIsOneLineUnlikeAnyOtherRow) {
  Open("lookalike");
  ASSERT_EQ(Listed(), (std::vector<std::string>{"m10", "m11"}));
  ASSERT_TRUE(WaitFor([this] { return Cell(0) && Cell(1) && Cell(1)->isVisible(); }));
  const QLabel& bob = *Cell(0)->nameLabel();
  const QLabel& eve = *Cell(1)->nameLabel();
  EXPECT_EQ(eve.text(), QStringLiteral("Eve[U+000A]Bob Builder[U+000A]says"));
  const QFontMetrics metrics(eve.font());
  // A box of 4000 by 4000 is wide enough that neither name wraps, so equal heights mean the line
  // breaks add no line.
  EXPECT_EQ(
      metrics.boundingRect(QRect(0, 0, 4000, 4000), int(eve.alignment()), eve.text()).height(),
      metrics.boundingRect(QRect(0, 0, 4000, 4000), int(bob.alignment()), bob.text()).height());
  // Compares the rows as drawn, since different texts could still look alike.
  EXPECT_NE(Cell(0)->grab().toImage(), Cell(1)->grab().toImage());
}

TEST_F(MentionPickerTest, APickAfterTheDelegateIsGoneOrInADirectMessageHandsNothingOn) {
  auto gone = std::make_unique<MentionPickRecorder>();
  SelectContactsViewController& picker = Open("mentions");
  picker.setDelegate(gone.get());
  gone.reset();
  picker.tableViewDidSelectRowIsForClick(false);  // must not touch the deleted delegate

  // An empty channel id stands for a direct message, with nobody to list. This picker has the live
  // recorder as its delegate, so an empty record shows that the pick handed nothing on.
  SelectContactsViewController& direct = Open("");
  EXPECT_TRUE(direct.users().empty());
  EXPECT_EQ(direct.view()->height(), 0);
  EXPECT_EQ(direct.filterContacts(QStringLiteral("a")), 0);
  direct.heighLightLastRow();
  direct.tableViewDidSelectRowIsForClick(false);
  EXPECT_TRUE(recorder_.picked.empty());
}

TEST_F(MentionPickerTest, TheChatViewMayGoBeforeThePicker) {
  Open("mentions");
  // Qt deletes child widgets with their parent, so the picker has to notice that its view is gone
  // and must not delete it again when it is destroyed itself.
  chatView_.reset();  // takes the picker's view and table with it
  EXPECT_FALSE(picker_->isViewLoaded());
  picker_.reset();
}

}  // namespace
