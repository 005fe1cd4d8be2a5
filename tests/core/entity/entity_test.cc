/*
 * Checks how entities and their comments are read from JSON, using recorded replies for the
 * ordinary fields and short literals for the edge cases. The cases cover which level of the JSON a
 * value comes from, what stands in for a missing or unusable value, and what a second or a broken
 * read does to an object already filled. The ids that local comments make for themselves are
 * checked at the end.
 */
#include "core/entity/entity.h"

#include <gtest/gtest.h>

#include "core/entity/local_comment.h"
#include "support/fixtures.h"
#include "support/log_capture.h"

namespace brixo {
namespace {

// A failed read is reported with its text but does not stop the test, so the caller still gets the
// entity, whatever state it is in.
Entity Read(const std::string& text) {
  Entity entity;
  EXPECT_TRUE(entity.InitWithJsonOrDie(text)) << text;
  return entity;
}

TEST(EntityTest, ReadsARecordedPicture) {
  const Entity entity = Read(test::ReadFixture("entity_picture.json"));
  EXPECT_EQ(entity.id(), "5732b1e02b7f4a0012c3e0a4");
  EXPECT_EQ(entity.name(), "whiteboard.png");
  EXPECT_EQ(entity.type(), Entity::kPicture);
  EXPECT_EQ(entity.creator(), "u1");
  EXPECT_EQ(entity.created_at(), 987);
  EXPECT_EQ(entity.title(), "Whiteboard after planning");
  EXPECT_EQ(entity.public_url(), "https://acme.brixo.test/f/5732b1e0");
  EXPECT_EQ(entity.version(), "") << "a number is no version text";
  // The value exceeds even an unsigned 32-bit number, which ends at 4294967295, so the size needs
  // a 64-bit type.
  EXPECT_EQ(entity.size(), 5000000000) << "files beyond 2 GiB";
  EXPECT_EQ(entity.ext(), "png");
  EXPECT_EQ(entity.thumbnail(), "/entities/5732b1e02b7f4a0012c3e0a4/thumb.png");
  EXPECT_EQ(entity.thumb_width(), 320);
  EXPECT_EQ(entity.thumb_height(), 0) << "both sides come from the addition";
  EXPECT_EQ(entity.snippet_type(), "Snippet file");
  ASSERT_EQ(entity.comments().size(), 2u);
  EXPECT_EQ(entity.comments()[0]->creator(), "u2");
  EXPECT_EQ(entity.comments()[0]->created_at(), 1000);
  EXPECT_EQ(entity.comments()[0]->content(), "Nice");
  EXPECT_EQ(entity.comments()[1]->creator(), "") << "comments read the object form only";
}

TEST(EntityTest, ReadsARecordedMailWithTopLevelFallbacks) {
  const Entity entity = Read(test::ReadFixture("entity_mail.json"));
  // Unlike a comment's creator, which is read from the object form only, an entity's creator may
  // also be plain text.
  EXPECT_EQ(entity.creator(), "u1") << "creator given as text";
  EXPECT_EQ(entity.sender(), "finance@acme.example");
  EXPECT_EQ(entity.from(), "finance@acme.example");
  EXPECT_EQ(entity.recipient(), "team@acme.example");
  EXPECT_EQ(entity.subject(), "Q2");
  EXPECT_EQ(entity.to(), "team@acme.example");
  EXPECT_EQ(entity.body_html(), "<p>See attached</p>");
  EXPECT_EQ(entity.body_plain(), "See attached");
  EXPECT_EQ(entity.stripped_text(), "See attached");
  EXPECT_EQ(entity.version(), "v2");
  EXPECT_EQ(entity.thumbnail(), "top-level-thumb");
  EXPECT_EQ(entity.thumb_width(), 64);
  EXPECT_EQ(entity.thumb_height(), 48);
  EXPECT_EQ(entity.snippet_type(), "Prolog");
  EXPECT_EQ(entity.duration(), 3);
}

TEST(EntityTest, SnippetTypeDurationAndThumbRules) {
  struct Case {
    const char* json;
    const char* snippet_type;
    int32_t duration, thumb_width, thumb_height;
  } const cases[] = {
      {R"({"addition": {"format": 54}})", "Python", 0, 0, 0},
      {R"({"addition": {"format": 5}})", "Snippet file", 0, 0, 0},
      {R"({"addition": {"format": "Ruby"}})", "Snippet file", 0, 0, 0},
      {R"({"format": 59, "addition": {"format": 8}})", "Common Lisp", 0, 0, 0},
      {R"({"addition": {"duration": 2.0}})", "Snippet file", 2, 0, 0},
      {R"({"addition": {"duration": 2.1}})", "Snippet file", 3, 0, 0},
      {R"({"addition": {"duration": 1e300}})", "Snippet file", 0, 0, 0},
      {R"({"thumb_width": 9, "thumb_height": 8, "addition": {"thumb_width": null}})",
       "Snippet file", 0, 9, 8},
      {R"({"thumb_height": 8, "addition": {"thumb_width": 4}})", "Snippet file", 0, 4, 0},
  };
  for (const Case& c : cases) {
    const Entity entity = Read(c.json);
    // A number without a known type, such as 5, and a format given as text both end in "Snippet
    // file", as does a missing format.
    EXPECT_EQ(entity.snippet_type(), c.snippet_type) << c.json;
    // Fractions round up: 2.0 stays 2 and 2.1 becomes 3. A value beyond the 32-bit range, such as
    // 1e300, gives 0.
    EXPECT_EQ(entity.duration(), c.duration) << c.json;
    // Width and height are taken from one level together. A null width in the addition does not
    // count, so 9 and 8 come from the top level. With width 4 in the addition the height is read
    // there too and is 0, although the top level has 8.
    EXPECT_EQ(entity.thumb_width(), c.thumb_width) << c.json;
    EXPECT_EQ(entity.thumb_height(), c.thumb_height) << c.json;
  }
  EXPECT_EQ(Entity::SnippetTypeFromWebEnum(3), "C, C++, C#");
  EXPECT_EQ(Entity::SnippetTypeFromWebEnum(86), "XML/HTML");
  EXPECT_EQ(Entity::SnippetTypeFromWebEnum(-1), "Snippet file");
}

TEST(EntityTest, CommentsAccumulateAcrossReads) {
  Entity entity;
  ASSERT_TRUE(entity.InitWithJsonOrDie(test::ReadFixture("entity_picture.json")));
  ASSERT_TRUE(entity.InitWithJsonOrDie(R"({"comments": [{"content": "third"}, 5]})"));
  // Two comments from the recording, one from the object and one from the bare 5, which still
  // takes a place in the list.
  ASSERT_EQ(entity.comments().size(), 4u);
  EXPECT_EQ(entity.comments()[2]->content(), "third");
  // Only comments carry over. The second text has no id, and the one from the first read is
  // cleared.
  EXPECT_EQ(entity.id(), "");
  EXPECT_EQ(entity.ToJson(), "NOT SUPPORTED YET");
}

TEST(EntityTest, BrokenTextsAreRefused) {
  Entity entity;
  Comment comment("u1", 1, "kept");
  const std::pair<CodingInterface*, std::string> readers[] = {
      {&entity, "Entity InitWithJson died with error "},
      {&comment, "Comment InitWithJson died with error "}};
  for (const auto& [reader, prefix] : readers) {
    // A new capture for each reader, so that exactly one error is expected from each and the first
    // reader's error is not counted for the second.
    const test::LogCapture log;
    EXPECT_FALSE(reader->InitWithJsonOrDie("{\"_id\": \"a\",}"));
    EXPECT_TRUE(log.OneErrorStartingWith(prefix)) << prefix;
  }
  // The trailing comma makes the text invalid JSON, and the refused read leaves the earlier values
  // in place.
  EXPECT_EQ(comment.creator(), "u1");
  EXPECT_EQ(comment.content(), "kept");
}

TEST(LocalCommentTest, EmptyLocalIdIsMadeFromEntityAndTime) {
  const LocalComment made("u1", 987, "hi", "ab12", "");
  // Joined without separators: "local_", then "ab12", then 987. An id passed in is kept as it is.
  EXPECT_EQ(made.local_id(), "local_ab12987");
  EXPECT_EQ(made.entity_id(), "ab12");
  EXPECT_EQ(made.content(), "hi");
  EXPECT_EQ(LocalComment("u1", 987, "hi", "ab12", "given").local_id(), "given");
  EXPECT_EQ(made.ToJson(), "NOT SUPPORTED YET");
}

}  // namespace
}  // namespace brixo
