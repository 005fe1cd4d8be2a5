/*
 * Checks how a one-to-one session is read from and written to JSON. The sender is not part of that
 * JSON: reading takes it from the signed-in user.
 */
#include "core/im/im.h"

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/log_capture.h"
#include "support/test_director.h"
#include "support/test_environment.h"

namespace brixo {
namespace {

TEST(IMTest, ReadsARecordedSession) {
  // Starts with stale values so that every expected field proves it was overwritten, the sender
  // included.
  IM im("stale", "me", "stale", "stale", 1, false);
  ASSERT_TRUE(im.InitWithJsonOrDie(test::ReadFixture("im_session.json")));
  EXPECT_EQ(im.id(), "5731a0f42b7f4a0012c3da07");
  EXPECT_EQ(im.created_at(), 1462960372);
  EXPECT_EQ(im.creator(), "5f1c0a7e9b2d4c3e8a6f1b2c3d4e5f60") << "a plain-text creator";
  EXPECT_EQ(im.to_uid(), "9a8b7c6d5e4f30211203f4e5d6c7b8a9");
  EXPECT_TRUE(im.starred());
  EXPECT_EQ(im.from_uid(), "") << "no session is current";
}

TEST(IMTest, SenderIsTheSignedInUser) {
  test::InstallTestDirector(test::MakeTempDir("im"), "me-1");
  IM im;
  ASSERT_TRUE(im.InitWithJsonOrDie(test::ReadFixture("im_session.json")));
  EXPECT_EQ(im.from_uid(), "me-1");
  // A director left installed would give later reads a sender where none is expected.
  Director::ResetDefaultDirector(nullptr);
}

TEST(IMTest, WrittenFormLeavesOutTheSender) {
  const IM im("i1", "me", "u2", "u1", 1462960372, true);
  // The time and the star are written as text, "1462960372" and "1", not as a number and a
  // boolean.
  EXPECT_EQ(im.ToJson(), R"({"_id": "i1", "created_at": "1462960372", "created_by": "u1", )"
                         R"("starred": "1", "to": {"uid": "u2"}})");
  // Equality looks at the id alone.
  EXPECT_TRUE(im.Equals(IM("i1", "", "", "", 0, false)));
  EXPECT_FALSE(im.Equals(IM("i2", "me", "u2", "u1", 1462960372, true)));
}

TEST(IMTest, BrokenTextKeepsTheSession) {
  IM im("i1", "me", "u2", "u1", 5, true);
  const test::LogCapture log;
  EXPECT_FALSE(im.InitWithJsonOrDie("[1,"));
  EXPECT_TRUE(log.OneErrorStartingWith("IM InitWithJson died with error "));
  EXPECT_EQ(im.from_uid(), "me");
  EXPECT_EQ(im.to_uid(), "u2");
}

}  // namespace
}  // namespace brixo
