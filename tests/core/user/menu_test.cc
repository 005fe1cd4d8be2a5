/*
 * Covers a robot menu entry: its defaults, reading it from JSON and a read that fails. The owner
 * and the service come as arguments of the read, not from the text.
 */
#include "core/user/menu.h"

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/log_capture.h"

namespace brixo {
namespace {

TEST(MenuTest, DefaultEntryIsTopLevelWithoutLinkAndLastPosition) {
  const Menu menu;
  EXPECT_EQ(menu.parent_id(), "-1");
  EXPECT_EQ(menu.url(), "http://");
  // The largest unsigned 32-bit value, so an entry without a position sorts behind the others in
  // ascending order.
  EXPECT_EQ(menu.position(), 4294967295u);
  EXPECT_EQ(menu.response_type(), 0);
}

TEST(MenuTest, ReadsAnEntryWithItsOwnerAndService) {
  Menu menu;
  ASSERT_TRUE(menu.InitWithJsonOrDie(test::ReadFixture("robot_menu.json"), "robot", "svc"));
  EXPECT_EQ(menu.id(), "m2");
  EXPECT_EQ(menu.parent_id(), "m1");
  EXPECT_EQ(menu.position(), 3u);
  EXPECT_EQ(menu.name(), "Deploy status");
  EXPECT_EQ(menu.url(), "https://ci.acme.example/status");
  EXPECT_EQ(menu.response_type(), 2);
  EXPECT_EQ(menu.owner_uid(), "robot");
  EXPECT_EQ(menu.service_id(), "svc");
}

TEST(MenuTest, MissingKeysReadEmptyNotAsDefaults) {
  Menu menu;
  ASSERT_TRUE(menu.InitWithJsonOrDie(R"({"id": "m1", "pos": -1})", "robot", "svc"));
  EXPECT_EQ(menu.parent_id(), "");
  EXPECT_EQ(menu.url(), "");
  EXPECT_EQ(menu.position(), 4294967295u);
}

TEST(MenuTest, BrokenTextKeepsTheEntry) {
  Menu menu("m1", "Status", Menu::ResponseType{1}, 7, "-1", "http://", "robot", "svc");
  const test::LogCapture log;
  EXPECT_FALSE(menu.InitWithJsonOrDie("{", "other", "other"));
  EXPECT_TRUE(log.OneErrorStartingWith("Menu InitWithJson died with error "));
  EXPECT_EQ(menu.position(), 7u);
  // The owner passed to the failed read is not taken over either.
  EXPECT_EQ(menu.owner_uid(), "robot");
}

}  // namespace
}  // namespace brixo
