/*
 * Checks the wrapper objects for entities, comments and pages against the core data or arguments
 * they are built from. The conversion tests parse JSON into a core entity, wrap it and read the
 * wrapper back, mostly to pin down how missing, oversized or fractional values come out. The
 * creator test works on shared state instead: it installs a default director, fills its user
 * cache, and removes the director and the shared client at the end so that later tests start
 * without them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cocoa/BXCComment.h"
#include "cocoa/BXCDirector.h"
#include "cocoa/BXCEntity.h"
#include "cocoa/BXCEntityGalance.h"
#include "cocoa/BXCTeam.h"
#include "cocoa/BXCToken.h"
#include "cocoa/BXCUser.h"
#include "cocoa/BXCUserManager.h"
#include "core/entity/entity.h"
#include "core/entity/local_comment.h"
#include "core/xmpp/xmpp_client.h"
#include "support/fixtures.h"

namespace brixo::test {
namespace {

using Texts = std::vector<std::string>;

std::shared_ptr<BXCUser> MakeUser(const std::string& uid) {
  return BXCUser::createWithUserID(uid, "name-" + uid, "", "", "", 1, 1, "", "", "");
}

// The core entity is a local that ends with this call, so the returned object has to stand without
// it. A failed parse is reported together with the JSON, but EXPECT does not stop the test.
std::shared_ptr<BXCEntity> Wrap(const std::string& json) {
  Entity entity;
  EXPECT_TRUE(entity.InitWithJsonOrDie(json)) << json;
  return BXCEntity::entityWithCoreEntity(entity);
}

TEST(BXCEntityTest, CopiesTheServersFileWithTitleVersionAndComments) {
  const auto picture = Wrap(ReadFixture("entity_picture.json"));
  EXPECT_EQ((Texts{picture->entityID(), picture->name(), picture->creatorUID(), picture->ext(),
                   picture->path(), picture->thumb(), picture->publicURL()}),
            (Texts{"5732b1e02b7f4a0012c3e0a4", "whiteboard.png", "u1", "png",
                   "/entities/5732b1e02b7f4a0012c3e0a4/whiteboard.png",
                   "/entities/5732b1e02b7f4a0012c3e0a4/thumb.png",
                   "https://acme.brixo.test/f/5732b1e0"}));
  EXPECT_EQ(picture->type(), BXCEntityTypePicture);
  // Larger than 2^32, so a size cut to 32 bits would show up here as 705032704.
  EXPECT_EQ(picture->size(), 5000000000u);
  EXPECT_EQ(picture->createdAt(), 987.0);
  ASSERT_EQ(picture->comments().size(), 2u);
  EXPECT_EQ(picture->comments()[1]->content(), "Plain creator");
  EXPECT_EQ(picture->comments()[0]->creatorUID(), "u2");

  // The version arrives as text and is read leniently: " 7x" gives 7, "+4" gives 4, while "" and
  // "-3" both give 0. The title stands in for a name that is missing or empty, but the name "N"
  // wins over it.
  const struct {
    const char* json;
    const char* name;
    uint64_t version;
    int32_t type;  // as the server numbered it
  } cases[] = {
      {R"({"addition": {"title": "T", "current_version": "3"}, "type": 12})", "T", 3, 12},
      {R"({"name": "", "addition": {"title": "T", "current_version": ""}})", "T", 0, 0},
      {R"({"name": "N", "addition": {"title": "T", "current_version": " 7x"}})", "N", 7, 0},
      {R"({"addition": {"current_version": "-3"}})", "", 0, 0},
      {R"({"addition": {"current_version": "+4"}})", "", 4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const auto entity = Wrap(c.json);
    EXPECT_EQ(entity->name(), c.name);
    EXPECT_EQ(entity->version(), c.version);
    EXPECT_EQ(entity->type(), BXCEntityType{c.type});
    EXPECT_EQ(entity->duration(), 0.0);
    EXPECT_TRUE(entity->comments().empty());
  }
  // A fractional duration rounds up, so 2.1 reads as 3.
  EXPECT_EQ(Wrap(R"({"addition": {"duration": 2.1}})")->duration(), 3.0);
}

TEST(BXCEntityTest, SettersChangeOnlyTheValue) {
  // Creation times drop their fraction instead of rounding: 1.9 is read back as 1.
  const auto entity = BXCEntity::createWithEntityID("e1", "n", 1.9, "u2", BXCEntityTypeFile);
  EXPECT_EQ((Texts{entity->entityID(), entity->name(), entity->creatorUID()}),
            (Texts{"e1", "n", "u2"}));
  EXPECT_EQ(entity->createdAt(), 1.0);
  EXPECT_EQ(entity->type(), BXCEntityTypeFile);
  // For these setters nullopt means "leave as it is", not "clear".
  entity->setName(std::nullopt);
  entity->setEntityID(std::nullopt);
  entity->setCreatorUID(std::nullopt);
  EXPECT_EQ((Texts{entity->entityID(), entity->name(), entity->creatorUID()}),
            (Texts{"e1", "n", "u2"}));
  entity->setDuration(4);
  // Only the low 32 bits of a width survive: 4294967305 becomes 9.
  entity->setThumbWidth(uint64_t{1} << 32 | 9);
  EXPECT_EQ(entity->duration(), 4.0);
  EXPECT_EQ(entity->thumbWidth(), 9u);
}

TEST(BXCEntityTest, CreatorsComeFromTheUserCacheOnly) {
  const auto director = BXCDirector::createWithToken(
      *BXCToken::createWithUID("u1", "access", "xmpp", "secret"), *MakeUser("u1"),
      *BXCTeam::createWithTeamID("t1", "Acme", "acme"), 0, "1", "dev-1", "APPSTORE");
  ASSERT_NE(director, nullptr);
  BXCDirector::resetDefaultDirector(director);
  director->resetManagers();
  const auto entity = BXCEntity::createWithEntityID("e1", "n", 0, "u2", BXCEntityTypePicture);
  // Setting a creator does not make creator() return it; u2 is not in the user cache yet, so the
  // getter still yields null.
  entity->setCreator(MakeUser("u2"));
  const auto comment = BXCComment::createWithContent("hi", "u2", 9.9);
  EXPECT_EQ(entity->creator(), nullptr);
  EXPECT_EQ(comment->creator(), nullptr);

  // Neither object is touched here, yet both now find their creator, because the lookup happens on
  // reading.
  director->userManager()->saveUserListToCache({MakeUser("u2")});
  ASSERT_NE(entity->creator(), nullptr);
  EXPECT_EQ(entity->creator()->name(), "name-u2");
  ASSERT_NE(comment->creator(), nullptr);
  EXPECT_EQ(comment->creator()->userID(), "u2");
  // The local pointer still holds the director and its cache, so the null creator below shows that
  // the lookup goes through the default director.
  BXCDirector::resetDefaultDirector(nullptr);
  XmppClient::ResetSharedClient(nullptr);
  EXPECT_EQ(entity->creator(), nullptr);
}

TEST(BXCCommentTest, QueuedAndServerCommentsConvertAlike) {
  const LocalComment queued("u1", 1700000000, "queued", "e1", "");
  const auto comment = BXCComment::commentWithCoreComment(queued);
  EXPECT_EQ((Texts{comment->content(), comment->creatorUID()}), (Texts{"queued", "u1"}));
  EXPECT_EQ(comment->createdAt(), 1700000000.0);
  comment->setContent("edited");
  comment->setCreatedAt(2.7);
  EXPECT_EQ(comment->content(), "edited");
  EXPECT_EQ(comment->createdAt(), 2.0);
  EXPECT_EQ(comment->creatorUID(), "u1");
  EXPECT_EQ(BXCComment::create()->createdAt(), 0.0);
}

TEST(BXCEntityGalanceTest, ANewPageHoldsNoListAndZeros) {
  const auto page = BXCEntityGalance::create();
  // A page without a list is told apart from one with an empty list, hence nullopt.
  EXPECT_EQ(page->entities(), std::nullopt);
  EXPECT_EQ(page->numEntites() + page->currentPage() + page->numPerPage(), 0u);
}

}  // namespace
}  // namespace brixo::test
