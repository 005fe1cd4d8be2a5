/*
 * Checks the model that flattens four lists, given in the order starred, channels, direct messages
 * and groups, into the rows of the session table. Row 0 is the search row, and each non-empty
 * section adds a title row followed by its conversations. The tests map rows to conversations and
 * back, then narrow the rows by text. User names and presence come from the user cache and unread
 * counts from the shared chat manager, so SetUp signs in and fills the cache first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/sessions/SessionItem.h"
#include "cocoa/BXCChannel.h"
#include "cocoa/BXCIM.h"
#include "cocoa/Chat/BXCChatManager.h"
#include "tests/app/support/app_session_fixture.h"
#include "tests/app/support/conversation_refs.h"
#include "tests/app/support/message_capture.h"

namespace {

using brixo::test::MessageCapture;
using Item = SessionItem::Item;

// Channel and Group differ only in the fifth argument and the default name. Both give a reference
// of type 1, and the kind checks tell them apart by that flag.
std::shared_ptr<BXCChannel> Channel(const std::string& id, const std::string& name = "c") {
  return BXCChannel::createWithChannelID(id, name, 0, "u1", true, true, false, false);
}

std::shared_ptr<BXCChannel> Group(const std::string& id, const std::string& name = "g") {
  return BXCChannel::createWithChannelID(id, name, 0, "u1", false, true, false, false);
}

// With "u9" nobody the user cache knows.
std::shared_ptr<BXCIM> IM(const std::string& id, const std::string& toUID) {
  return BXCIM::createWithIMID(id, "u1", toUID, false);
}

// An empty reference stands for the search row, for titles and for rows outside the table.
ConversationRef None() { return {}; }
using brixo::test::Conv;

class SessionItemTest : public brixo::test::AppSessionTest {
 protected:
  void SetUp() override {
    AppSessionTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(SignIn("u1"), nullptr);
    FillCaches({{"users",
                 {{{"uid", "u2"}, {"name", "bob"}, {"display_name", "Bob"}, {"avatar", "bob.png"}},
                  {{"uid", "u3"}, {"name", "gena"}, {"display_name", "Genadi"}}}}});
    chat_ = BXCChatManager::sharedManager();
    ASSERT_NE(chat_, nullptr);
    // Counts must start at zero, as one test expects no unread row before it sets any.
    chat_->clearNumUnread();
  }

  void TearDown() override {
    // Dropped first, so that this reference does not keep the manager alive through the base
    // teardown.
    chat_.reset();
    AppSessionTest::TearDown();
  }

  std::shared_ptr<BXCChatManager> chat_;
};

TEST_F(SessionItemTest, RowsRunSearchThenEachNonEmptySectionWithItsTitle) {
  const SessionItem empty(std::vector<Item>{}, {}, {}, {});
  const QString starred = empty.kStarredTitle();
  const QString channels = empty.kChannelTitle();
  const QString ims = empty.kIMTitle();
  const QString groups = empty.kGroupTitle();
  struct Case {
    const char* name;
    SessionItem model;
    QStringList roots;
    std::vector<ConversationRef> rows;
  };
  // roots lists the search item and the titles; rows has an empty reference for each of those and
  // one reference per conversation. All four sections make 5 roots and 4 conversations, so 9 rows.
  const std::vector<Case> cases = {
      {"four empty lists", SessionItem({}, {}, {}, {}), {"Search"}, {None()}},
      {"two direct messages",
       SessionItem({}, {}, {IM("a", "u2"), IM("b", "u3")}, {}),
       {"Search", ims},
       {None(), None(), Conv(2, "a"), Conv(2, "b")}},
      {"starred channel and channel",
       SessionItem({Channel("x")}, {Channel("y")}, {}, {}),
       {"Search", starred, channels},
       {None(), None(), Conv(1, "x"), None(), Conv(1, "y")}},
      {"starred group",
       SessionItem({Group("g")}, {}, {}, {}),
       {"Search", starred},
       {None(), None(), Conv(1, "g")}},
      {"uncached user before two groups",
       SessionItem({}, {}, {IM("d", "u9")}, {Group("g1"), Group("g2")}),
       {"Search", ims, groups},
       {None(), None(), Conv(2, "d"), None(), Conv(1, "g1"), Conv(1, "g2")}},
      {"all four sections",
       SessionItem({IM("s", "u2")}, {Channel("c")}, {IM("d", "u3")}, {Group("g")}),
       {"Search", starred, channels, ims, groups},
       {None(), None(), Conv(2, "s"), None(), Conv(1, "c"), None(), Conv(2, "d"), None(),
        Conv(1, "g")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.model.rootItems(), c.roots);
    EXPECT_EQ(c.model.rows(), c.rows);
    for (int row = 0; row < static_cast<int>(c.rows.size()); ++row) {
      EXPECT_EQ(c.model.channelForRow(row), c.rows[row]);
      // Titles have no id to look up, so only conversation rows are mapped back. Ids are unique
      // within a case, which makes the reverse lookup exact.
      if (c.rows[row].type != BXCChannelTypeNone) {
        EXPECT_EQ(c.model.rowForChannelID(c.rows[row].id), row);
      }
    }
    EXPECT_EQ(c.model.rowForChannelID(QStringLiteral("nobody")), -1);
    EXPECT_EQ(c.model.rowForChannelID(QString()), -1) << "title rows have no id";
  }
}

TEST_F(SessionItemTest, RowsOutsideTheTableAreNoConversationAndLogged) {
  const SessionItem model({}, {}, {}, {});
  EXPECT_EQ(SessionItem::firstRow(), 2);
  // With four empty lists only row 0 exists, so row 2 is already past the end.
  for (const int row : {2, -1, 1000}) {
    MessageCapture log;
    EXPECT_EQ(model.channelForRow(row), None()) << row;
    EXPECT_TRUE(log.contains(QStringLiteral("Unknown message"))) << row;
  }
  // A default-built model lacks even the search row that four empty lists give.
  const SessionItem bare;
  EXPECT_TRUE(bare.rootItems().isEmpty());
  EXPECT_TRUE(bare.rows().empty());
}

TEST_F(SessionItemTest, AnIdInTwoListsGivesItsStarredRow) {
  const SessionItem model({Channel("x")}, {Channel("x")}, {}, {});
  // The rows are search, starred title, x, channel title, x: the id stands at 2 and 4, and the
  // upper one is expected.
  EXPECT_EQ(model.rowForChannelID(QStringLiteral("x")), 2);
}

TEST_F(SessionItemTest, ItemsAnswerTheirKindAndChildren) {
  const auto channel = Channel("c");
  const auto group = Group("g");
  const auto im = IM("d", "u2");
  const SessionItem model({Item(im)}, {channel}, {}, {group});
  const Item search = model.kSearch();
  EXPECT_TRUE(model.isSearchItem(search));
  EXPECT_TRUE(model.containsTitleItem(search));
  EXPECT_TRUE(model.childrenForItem(search).empty());
  EXPECT_FALSE(model.isSearchItem(Item(model.kChannelTitle())));
  EXPECT_TRUE(model.containsTitleItem(Item(model.kChannelTitle())));

  // Passing no item asks for the roots: search, starred, channels and groups make 4, as the empty
  // direct message section has no title.
  EXPECT_EQ(model.childrenForItem(std::nullopt).size(), 4u);
  EXPECT_EQ(model.childrenForItem(Item(model.kStarredTitle())), std::vector<Item>{im});
  EXPECT_EQ(model.childrenForItem(Item(model.kChannelTitle())), std::vector<Item>{channel});
  EXPECT_TRUE(model.childrenForItem(Item(model.kIMTitle())).empty());
  EXPECT_EQ(model.childrenForItem(Item(model.kGroupTitle())), std::vector<Item>{group});
  EXPECT_TRUE(model.childrenForItem(Item(channel)).empty());

  struct Kind {
    Item item;
    bool channel, im, group;
  };
  for (const Kind& k : {Kind{channel, true, false, false}, Kind{im, false, true, false},
                        Kind{group, false, false, true}, Kind{search, false, false, false}}) {
    EXPECT_EQ(model.containsChannelItem(k.item), k.channel);
    EXPECT_EQ(model.containsIMItem(k.item), k.im);
    EXPECT_EQ(model.containsGroupItem(k.item), k.group);
  }
}

TEST_F(SessionItemTest, DirectMessagesReadTheirUserFromTheCache) {
  const auto bob = IM("d", "u2");
  const auto nobody = IM("n", "u9");
  const SessionItem model({}, {Channel("c")}, {bob, nobody}, {});
  const std::optional<QUrl> avatar = model.avatarURLForIMItem(bob, 36, 36, 2.0);
  ASSERT_TRUE(avatar);
  // A plain copy of the cached name bob.png would fail here, since the path must have an
  // underscore after bob.
  EXPECT_TRUE(avatar->path().contains(QStringLiteral("bob_"))) << avatar->toString().toStdString();
  EXPECT_FALSE(model.avatarURLForIMItem(nobody, 36, 36, 2.0));
  EXPECT_FALSE(model.avatarURLForIMItem(Channel("c"), 36, 36, 2.0));
  // Offline is the answer both for a user missing from the cache and for an item that is no direct
  // message.
  EXPECT_EQ(model.statusForIMItem(nobody), BXCStatusTypeOffline);
  EXPECT_EQ(model.statusForIMItem(Channel("c")), BXCStatusTypeOffline);
}

TEST_F(SessionItemTest, CountsAndTheFirstUnreadRowAreReadAnewOnEveryCall) {
  const auto general = Channel("y", "general");
  const auto bob = IM("d", "u2");
  SessionItem model({}, {Channel("z", "random"), general}, {bob}, {});
  EXPECT_EQ(model.numUnreadForItem(general), 0u);
  EXPECT_EQ(model.firstUnreadRow(), -1);

  // The model was built before these counts were set and must see them without being rebuilt.
  chat_->setNumUnread(2, "y");
  chat_->setNumAllUnread(5, "y");
  chat_->setNumUnread(1, "d");
  EXPECT_EQ(model.numUnreadForItem(general), 2u);
  EXPECT_EQ(model.numAllUnreadForItem(general), 5u);
  EXPECT_EQ(model.numUnreadForItem(bob), 1u);
  EXPECT_EQ(model.numUnreadForItem(model.kSearch()), 0u);
  // The rows are search, title, z, y, title, d. Row 3 is higher in the table, but d sorts before
  // y, so the answer is 5.
  EXPECT_EQ(model.firstUnreadRow(), 5) << "the smallest id with a count: d";

  model.filter(QStringLiteral("GEN"));
  // y is still listed with its 2 unread, yet the lookup does not move on to it once d has no row.
  EXPECT_EQ(model.firstUnreadRow(), -1) << "the filter removed d";
}

TEST_F(SessionItemTest, FilterKeepsNamesHoldingTheTextInAnyCase) {
  const auto general = Channel("c1", "general");
  const auto designGeneral = Group("g1", "design-General");
  const auto genadi = IM("d3", "u3");
  SessionItem model({Item(designGeneral), Item(IM("d2", "u2"))}, {general, Channel("c2", "random")},
                    {IM("d9", "u9"), genadi}, {Group("g2")});
  const std::vector<ConversationRef> before = model.rows();
  for (const char* blank : {"", " \n", "\t "}) {
    model.filter(QString::fromUtf8(blank));
    EXPECT_EQ(model.rows(), before) << "blank: " << blank;
  }

  // Left are design-General, general and Genadi. Bob, random and g lack the text, u9 has no cached
  // name to match, and the emptied group section loses its title.
  model.filter(QStringLiteral("GEN"));
  EXPECT_EQ(model.rows(), (std::vector<ConversationRef>{None(), None(), Conv(1, "g1"), None(),
                                                        Conv(1, "c1"), None(), Conv(2, "d3")}));

  model.filter(QStringLiteral("eral"));
  EXPECT_EQ(model.rows(),
            (std::vector<ConversationRef>{None(), None(), Conv(1, "g1"), None(), Conv(1, "c1")}))
      << "filters narrow what is left";
}

TEST_F(SessionItemTest, TheDirectMessageOfAUserIsFoundInEitherList) {
  const SessionItem starredOnly({Channel("x"), IM("s", "u2")}, {}, {IM("n", "u9")}, {});
  // The starred title is row 1 and x is row 2, so the message to u2 is at 3. The one to u9 has row
  // 5, but the lookup needs the cached user.
  EXPECT_EQ(starredOnly.rowForUserIDInIM(QStringLiteral("u2")), 3);
  EXPECT_EQ(starredOnly.rowForUserIDInIM(QStringLiteral("u9")), -1) << "user not cached";
  EXPECT_EQ(starredOnly.rowForUserIDInIM(QStringLiteral("u3")), -1);

  const SessionItem both({IM("s", "u2")}, {}, {IM("s", "u2")}, {});
  EXPECT_EQ(both.rowForUserIDInIM(QStringLiteral("u2")), 2) << "same id: its starred row";
}

}  // namespace
