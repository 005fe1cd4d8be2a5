/*
 * Checks how an Attachment card is read from JSON, and that writing one is refused. Reads into the
 * same card build on each other for fields, and some links are taken only together with the text
 * they belong to.
 */
#include "core/chat/attachment.h"

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/log_capture.h"

namespace brixo {
namespace {

TEST(AttachmentTest, ReadsARecordedCard) {
  Attachment card;
  ASSERT_TRUE(card.InitWithJsonOrDie(test::ReadFixture("attachment_card.json")));
  EXPECT_EQ(card.fallback(), "Build 512 passed");
  EXPECT_EQ(card.color(), "#36a64f");
  EXPECT_EQ(card.pretext(), "CI report");
  EXPECT_EQ(card.author_name(), "ci-bot");
  EXPECT_EQ(card.author_link(), "https://ci.acme.example");
  EXPECT_EQ(card.author_icon(), "https://ci.acme.example/icon.png");
  EXPECT_EQ(card.title(), "Build 512");
  EXPECT_EQ(card.title_link(), "https://ci.acme.example/b/512");
  EXPECT_EQ(card.text(), "All 812 tests passed");
  EXPECT_EQ(card.image_url(), "https://ci.acme.example/b/512/graph.png");
  ASSERT_EQ(card.fields().size(), 2u);
  EXPECT_EQ(card.fields()[0].title, "Branch");
  EXPECT_EQ(card.fields()[0].value, "main");
  EXPECT_TRUE(card.fields()[0].is_short);
  EXPECT_FALSE(card.fields()[1].is_short) << "a JSON true is no flag";
}

TEST(AttachmentTest, LinksNeedTheirTitleOrAuthorAndFieldsAccumulate) {
  Attachment card;
  // There is neither a title nor an author name, so the title link, author icon and author link
  // are all dropped.
  ASSERT_TRUE(card.InitWithJsonOrDie(
      R"({"title_link": "https://x", "author_icon": "i.png", "author_link": "https://a",
          "fields": [{"title": "A"}]})"));
  EXPECT_EQ(card.title_link(), "");
  EXPECT_EQ(card.author_icon(), "");
  EXPECT_EQ(card.author_link(), "");
  ASSERT_TRUE(card.InitWithJsonOrDie(R"({"fields": [{"title": "B"}]})"));
  // Field A comes from the first read and B from the second: reading appends to the list and does
  // not clear it.
  ASSERT_EQ(card.fields().size(), 2u);
  EXPECT_EQ(card.fields()[1].title, "B");
}

TEST(AttachmentTest, BrokenTextAndWritingAreRefused) {
  Attachment card;
  ASSERT_TRUE(card.InitWithJsonOrDie(test::ReadFixture("attachment_card.json")));
  {
    const test::LogCapture log;
    // The text stops after the key, so parsing fails and the card keeps the text it had.
    EXPECT_FALSE(card.InitWithJsonOrDie("{\"text\": "));
    EXPECT_TRUE(log.OneErrorStartingWith("Attachment InitWithJson died with error: "));
  }
  EXPECT_EQ(card.text(), "All 812 tests passed");
  // A new capture, because the one above ended with its block and held the read error.
  const test::LogCapture log;
  // The caller gets this fixed text, which is not JSON, and the log gets an error.
  EXPECT_EQ(card.ToJson(), "NOT SUPPORTED YET");
  EXPECT_TRUE(log.OneErrorStartingWith("Attachment ToJson is not supported yet"));
}

}  // namespace
}  // namespace brixo
