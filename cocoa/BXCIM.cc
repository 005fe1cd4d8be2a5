/*
 * Wraps a private copy of a core session and answers the questions that need other parts, the user
 * cache and the chat front, by asking them on each call.
 */
#include "cocoa/BXCIM.h"

#include <utility>

#include "cocoa/BXCUser.h"
#include "cocoa/BXCUserManager.h"
#include "cocoa/Chat/BXCChatManager.h"

BXCIM::BXCIM(std::unique_ptr<brixo::IM> im) : im_(std::move(im)) {}

std::shared_ptr<BXCIM> BXCIM::createWithIMID(const std::string& IMID, const std::string& creatorUID,
                                             const std::string& toUID, bool starred) {
  const std::shared_ptr<BXCUser> me = BXCUser::me();
  return std::shared_ptr<BXCIM>(new BXCIM(std::make_unique<brixo::IM>(
      IMID, me ? me->userID() : std::string(), toUID, creatorUID, 0, starred)));
}

std::shared_ptr<BXCIM> BXCIM::IMWithCoreIM(const brixo::IM& im) {
  // Going through the factory sets the from uid to the signed-in user and the creation time to 0,
  // whatever the core session held.
  return createWithIMID(im.id(), im.creator(), im.to_uid(), im.starred());
}

std::shared_ptr<BXCIM> BXCIM::withUser(std::shared_ptr<BXCUser> user) const {
  std::shared_ptr<BXCIM> copy(new BXCIM(std::make_unique<brixo::IM>(*im_)));
  copy->keptUser_ = std::move(user);
  return copy;
}

std::shared_ptr<BXCUser> BXCIM::user() const {
  // A kept null also counts as an answer: the optional is set, so the cache is not asked.
  if (keptUser_) return *keptUser_;
  const std::shared_ptr<BXCUserManager> users = BXCUserManager::defaultManager();
  return users ? users->fetchUserFromCacheByUID(im_->to_uid()) : nullptr;
}

uint64_t BXCIM::numUnread() const {
  const std::shared_ptr<BXCChatManager> chat = BXCChatManager::sharedManager();
  return chat ? chat->numUnreadInChannelFromCache(IMID()) : 0;
}
