/*
 * Wraps a core comment: the factories and setters fill it, and creator() turns the stored uid into
 * a user from the default user front's cache. A setter rebuilds the core comment whole, so it must
 * pass on the two fields it leaves alone.
 */
#include "cocoa/BXCComment.h"

#include "cocoa/BXCTypes.h"
#include "cocoa/BXCUser.h"
#include "cocoa/BXCUserManager.h"
#include "core/utils/saturated.h"

std::shared_ptr<BXCComment> BXCComment::create() {
  return std::shared_ptr<BXCComment>(new BXCComment());
}

std::shared_ptr<BXCComment> BXCComment::createWithContent(const std::string& content,
                                                          const std::string& creatorUID,
                                                          double createdAt) {
  std::shared_ptr<BXCComment> comment = create();
  comment->comment_ = brixo::Comment(creatorUID, brixo::SaturatedInt64(createdAt), content);
  return comment;
}

// Copies creator, time and content alone, through the same constructor the setters use; whatever
// else the passed object holds is left behind.
std::shared_ptr<BXCComment> BXCComment::commentWithCoreComment(const brixo::Comment& comment) {
  std::shared_ptr<BXCComment> wrapper = create();
  wrapper->comment_ = brixo::Comment(comment.creator(), comment.created_at(), comment.content());
  return wrapper;
}

// Null as well when there is no default user front.
std::shared_ptr<BXCUser> BXCComment::creator() const {
  const std::shared_ptr<BXCUserManager> users = BXCUserManager::defaultManager();
  return users ? users->fetchUserFromCacheByUID(comment_.creator()) : nullptr;
}

void BXCComment::setContent(const std::string& content) {
  comment_ = brixo::Comment(comment_.creator(), comment_.created_at(), content);
}

void BXCComment::setCreatorUID(const std::string& creatorUID) {
  comment_ = brixo::Comment(creatorUID, comment_.created_at(), comment_.content());
}

void BXCComment::setCreatedAt(double createdAt) {
  comment_ =
      brixo::Comment(comment_.creator(), brixo::SaturatedInt64(createdAt), comment_.content());
}
