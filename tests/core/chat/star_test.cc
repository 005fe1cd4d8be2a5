/*
 * Checks how a star is read from JSON and turned into the thing it points at. The star keeps its
 * reference as JSON text, and ToEntity and ToMessage parse that text on demand, giving null when
 * the star is of the other type. Reading can be repeated on one star, and a failed read leaves the
 * earlier values in place.
 */
#include "core/chat/star.h"

#include <gtest/gtest.h>

#include "core/chat/message.h"
#include "support/fixtures.h"
#include "support/log_capture.h"

namespace brixo {
namespace {

TEST(StarTest, FileStarKeepsItsItemAsTextAndBuildsTheEntity) {
  Star star;
  ASSERT_TRUE(star.InitWithJsonOrDie(test::ReadFixture("star_entity.json")));
  EXPECT_EQ(star.id(), "5733d0a12b7f4a0012c3f2c9");
  EXPECT_EQ(star.type(), Star::kEntity);
  // The text is compared byte for byte, so key order and spacing count: keys are sorted at both
  // levels, with a space after each colon and comma.
  EXPECT_EQ(star.reference(),
            R"({"_id": "5732b1e02b7f4a0012c3e0a4", "addition": {"size": 2048}, )"
            R"("created_by": {"uid": "u1"}, "name": "whiteboard.png", "type": 5})");
  const auto entity = star.ToEntity();
  ASSERT_NE(entity, nullptr);
  EXPECT_EQ(entity->id(), "5732b1e02b7f4a0012c3e0a4");
  EXPECT_EQ(entity->creator(), "u1");
  EXPECT_EQ(entity->size(), 2048);
  EXPECT_EQ(star.ToJson(), "NOT SUPPORT YET");
}

TEST(StarTest, MissingReferenceIsNullAndNoEntity) {
  Star star;
  ASSERT_TRUE(star.InitWithJsonOrDie(R"({"_id": "s1", "type": 1})"));
  EXPECT_EQ(star.reference(), "null");
  EXPECT_EQ(star.ToEntity(), nullptr) << "a message star";

  // Same missing reference, but the entity type now yields an object with an empty id instead of
  // null.
  ASSERT_TRUE(star.InitWithJsonOrDie(R"({"_id": "s1", "type": 2})"));
  EXPECT_EQ(star.reference(), "null");
  const auto entity = star.ToEntity();
  ASSERT_NE(entity, nullptr) << "null is JSON, so the reader takes it";
  EXPECT_EQ(entity->id(), "");
}

TEST(StarTest, BrokenTextKeepsTheStar) {
  Star star;
  ASSERT_TRUE(star.InitWithJsonOrDie(test::ReadFixture("star_entity.json")));
  const test::LogCapture log;
  // The text breaks off inside the reference, after a readable _id. The id checked below is still
  // the fixture's, so s2 was not taken over.
  EXPECT_FALSE(star.InitWithJsonOrDie(R"({"_id": "s2", "reference": {)"));
  EXPECT_TRUE(log.OneErrorStartingWith("Star InitWithJson died with error "));
  EXPECT_EQ(star.id(), "5733d0a12b7f4a0012c3f2c9");
  EXPECT_NE(star.ToEntity(), nullptr);
}

TEST(StarTest, MessageStarBuildsTheMessageOnlyWhenItReads) {
  Star star;
  ASSERT_TRUE(star.InitWithJsonOrDie(
      R"({"_id": "s3", "type": 1, "reference": {"_id": "m1", "type": 1, "is_star": 1,)"
      R"( "from": {"uid": "u2", "type": 1}, "to": {"id": "c9", "type": 1},)"
      R"( "body": {"content": "see [#c9|general]"}}})"));
  const auto message = star.ToMessage();
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->messageID, "m1");
  EXPECT_EQ(message->ChannelID(), "c9");
  // The channel link [#c9|general] is reduced to its label in the preview.
  EXPECT_EQ(message->preview, "see general");
  EXPECT_TRUE(message->star);
  EXPECT_EQ(star.ToEntity(), nullptr);

  Star broken;
  // This star has never been read successfully, so there is no earlier reference to fall back on.
  EXPECT_FALSE(broken.InitWithJsonOrDie(R"({"_id": "s4", "type": 1, "reference": )"));
  EXPECT_EQ(broken.ToMessage(), nullptr);
  ASSERT_TRUE(star.InitWithJsonOrDie(test::ReadFixture("star_entity.json")));
  EXPECT_EQ(star.ToMessage(), nullptr) << "a file star";
}

}  // namespace
}  // namespace brixo
