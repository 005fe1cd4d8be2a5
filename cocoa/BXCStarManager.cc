/*
 * Lists, stars and unstars items through the core's star manager. Each operation enters through
 * WithCore, which supplies the manager of this front's session; the page request wraps the
 * answered stars itself, while the star and unstar requests hand their two callbacks to
 * BXCCoreCompletion and bring no value back. A star can be taken off by its own id or by the
 * message's channel and id.
 */
#include "cocoa/BXCStarManager.h"

#include <utility>

#include "cocoa/BXCDirector.h"
#include "cocoa/BXCStar.h"
#include "cocoa/Utils/BXCUtils.h"
#include "core/api/web_api.h"
#include "core/chat/star.h"
#include "core/chat/star_manager.h"
#include "core/director/director.h"

using brixo::StarManager;

// A weak reference only, so holding this front does not prolong its session.
BXCStarManager::BXCStarManager(std::weak_ptr<brixo::Director> core)
    : BXCManagerFront(std::move(core), &brixo::Director::star_manager) {}

std::shared_ptr<BXCStarManager> BXCStarManager::create() {
  // Checked before the default director is fetched, so no front is built without a session.
  BXCAssertTeamExists();
  return std::shared_ptr<BXCStarManager>(
      new BXCStarManager(brixo::Director::SharedDefaultDirector()));
}

std::shared_ptr<BXCStarManager> BXCStarManager::sharedManager() {
  const std::shared_ptr<BXCDirector> director = BXCDirector::defaultDirector();
  return director ? director->starManager() : nullptr;
}

void BXCStarManager::getStarredItemsWithPage(uint64_t page, uint64_t numPerPage, StarsBlock success,
                                             BXCFailureBlock failure) const {
  WithCore(failure, [&](StarManager& stars) {
    // Both numbers lose their high 32 bits: page 4294967298 asks for page 2.
    stars.GetStarredItems(
        BXCLowInt32(page), BXCLowInt32(numPerPage),
        [success = std::move(success), failure = std::move(failure)](
            bool ok, const std::string& error, brixo::WebApi::Models<brixo::Star> items, int32_t) {
          if (!ok) return BXCInvoke(failure, BXCErrorWithNSString(error));
          // Each wrapper builds its own star from the item's id, type and reference.
          BXCInvoke(success, BXCWrapEach(items, [](const auto& item) {
                      return BXCStar::starWithCoreStar(*item);
                    }));
        });
  });
}

void BXCStarManager::starMessageWithChannelID(const std::string& channelID,
                                              const std::string& messageID, BXCSuccessBlock success,
                                              BXCFailureBlock failure) const {
  WithCore(failure, [&](StarManager& stars) {
    // The kind is fixed to message; this front has no call for starring a file.
    stars.StarItem(brixo::Star::kMessage, channelID, messageID,
                   BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}

void BXCStarManager::unstarMessageWithStarID(const std::string& starID, BXCSuccessBlock success,
                                             BXCFailureBlock failure) const {
  WithCore(failure, [&](StarManager& stars) {
    stars.UnstarItem(starID, BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}

void BXCStarManager::unstarMessageWithChannelID(const std::string& channelID,
                                                const std::string& messageID,
                                                BXCSuccessBlock success,
                                                BXCFailureBlock failure) const {
  WithCore(failure, [&](StarManager& stars) {
    // Serves a caller that knows the message but not its star id.
    stars.UnstarMessage(channelID, messageID,
                        BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}
