/*
 * Builds and changes a self-contained copy of a core entity. The path from the server runs through
 * entityWithCoreEntity, which fills the fields directly, then turns the version text into a number
 * and wraps the comments. createWithEntityID starts from an empty object instead and goes through
 * the setters, so their conversions apply. After either one, nothing refers back to the core
 * entity.
 */
#include "cocoa/BXCEntity.h"

#include <cstdlib>
#include <utility>

#include "cocoa/BXCComment.h"
#include "cocoa/BXCTypes.h"
#include "cocoa/BXCUser.h"
#include "cocoa/BXCUserManager.h"
#include "core/utils/saturated.h"

namespace {

// The decimal number at the start of the text (blanks and a sign allowed);
// 0 for none or a negative one.
uint64_t VersionNumber(const std::string& text) {
  // Trailing text is ignored and huge values stop at the long long limit: "12abc" gives 12, "abc"
  // gives 0.
  const long long number = std::strtoll(text.c_str(), nullptr, 10);
  // Tested before the cast, since -3 would otherwise wrap to 18446744073709551613.
  return number > 0 ? static_cast<uint64_t>(number) : 0;
}

BXCEntity::Comments CommentsOf(const brixo::Entity& entity) {
  BXCEntity::Comments comments;
  for (const auto& comment : entity.comments()) {
    comments.push_back(BXCComment::commentWithCoreComment(*comment));
  }
  return comments;
}

}  // namespace

std::shared_ptr<BXCEntity> BXCEntity::create() {
  return std::shared_ptr<BXCEntity>(new BXCEntity());
}

std::shared_ptr<BXCEntity> BXCEntity::createWithEntityID(const std::string& entityID,
                                                         const std::string& name, double createdAt,
                                                         const std::string& creatorUID,
                                                         BXCEntityType entityType) {
  std::shared_ptr<BXCEntity> entity = create();
  // A plain string always arrives as a present optional, so even an empty ID, name or creator is
  // stored.
  entity->setEntityID(entityID);
  entity->setName(name);
  entity->setCreatorUID(creatorUID);
  entity->setCreatedAt(createdAt);
  entity->setType(entityType);
  return entity;
}

std::shared_ptr<BXCEntity> BXCEntity::entityWithCoreEntity(const brixo::Entity& entity) {
  std::shared_ptr<BXCEntity> wrapper = create();
  Fields& fields = wrapper->fields_;
  fields.entityID = entity.id();
  // The title stands in only for an empty name; with both empty the name stays empty.
  fields.name = entity.name().empty() ? entity.title() : entity.name();
  fields.createdAt = entity.created_at();
  fields.creatorUID = entity.creator();
  fields.type = entity.type();
  fields.publicURL = entity.public_url();
  fields.path = entity.path();
  fields.summary = entity.summary();
  fields.ext = entity.ext();
  fields.size = entity.size();
  fields.content = entity.content();
  fields.thumb = entity.thumbnail();
  fields.thumbWidth = entity.thumb_width();
  fields.thumbHeight = entity.thumb_height();
  fields.bodyHTML = entity.body_html();
  fields.bodyPlain = entity.body_plain();
  fields.from = entity.from();
  fields.recipient = entity.recipient();
  fields.strippedText = entity.stripped_text();
  fields.subject = entity.subject();
  fields.to = entity.to();
  fields.snippetType = entity.snippet_type();
  fields.duration = entity.duration();
  wrapper->version_ = VersionNumber(entity.version());
  wrapper->comments_ = CommentsOf(entity);
  return wrapper;
}

std::shared_ptr<BXCUser> BXCEntity::creator() const {
  const std::shared_ptr<BXCUserManager> users = BXCUserManager::defaultManager();
  // Null has two causes here: no default user manager, or a creator UID that the cache does not
  // hold.
  return users ? users->fetchUserFromCacheByUID(fields_.creatorUID) : nullptr;
}

void BXCEntity::setEntityID(const std::optional<std::string>& entityID) {
  // Only an absent value is skipped; a present but empty string overwrites the old one.
  if (entityID) fields_.entityID = *entityID;
}

void BXCEntity::setName(const std::optional<std::string>& name) {
  if (name) fields_.name = *name;
}

void BXCEntity::setCreatorUID(const std::optional<std::string>& creatorUID) {
  if (creatorUID) fields_.creatorUID = *creatorUID;
}

void BXCEntity::setCreatedAt(double createdAt) {
  // The fraction is lost, so 1700000000.9 reads back as 1700000000.
  fields_.createdAt = brixo::SaturatedInt64(createdAt);
}

void BXCEntity::setThumbWidth(uint64_t thumbWidth) { fields_.thumbWidth = BXCLowInt32(thumbWidth); }

void BXCEntity::setThumbHeight(uint64_t thumbHeight) {
  fields_.thumbHeight = BXCLowInt32(thumbHeight);
}

void BXCEntity::setDuration(uint64_t duration) { fields_.duration = BXCLowInt32(duration); }

void BXCEntity::setComments(Comments comments) { comments_ = std::move(comments); }

void BXCEntity::setCreator(std::shared_ptr<BXCUser> creator) { creator_ = std::move(creator); }
