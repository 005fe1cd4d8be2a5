/*
 * Passes direct-message calls on to the core manager of one session and turns core sessions into
 * app objects on the way back. Web operations use the WithCore form that takes the failure block
 * and get their answer through a callback, while cache calls use the other form and return their
 * result directly. No session data is kept here: the base looks the core manager up again on each
 * call, which is how a replaced session is noticed.
 */
#include "cocoa/BXCIMManager.h"

#include <utility>

#include "cocoa/BXCDirector.h"
#include "cocoa/BXCIM.h"
#include "cocoa/BXCUser.h"
#include "cocoa/Utils/BXCUtils.h"
#include "core/director/director.h"
#include "core/im/im_manager.h"
#include "core/utils/clock.h"

namespace {

using brixo::IM;
using brixo::IMManager;

// Entries are dereferenced without a null test, so the list must hold no null pointer.
BXCIMManager::IMs IMsFrom(const IMManager::IMs& ims) {
  return BXCWrapEach(ims, [](const auto& im) { return BXCIM::IMWithCoreIM(*im); });
}

// A null core session stays null, which is how a cache miss reaches the caller.
std::shared_ptr<BXCIM> IMFrom(const std::unique_ptr<IM>& im) {
  return im ? BXCIM::IMWithCoreIM(*im) : nullptr;
}

}  // namespace

// The base takes the accessor rather than a manager, since it must look the manager up at each
// call.
BXCIMManager::BXCIMManager(std::weak_ptr<brixo::Director> core)
    : BXCManagerFront(std::move(core), &brixo::Director::im_manager) {}

std::shared_ptr<BXCIMManager> BXCIMManager::create() {
  BXCAssertTeamExists();
  return std::shared_ptr<BXCIMManager>(new BXCIMManager(brixo::Director::SharedDefaultDirector()));
}

std::shared_ptr<BXCIMManager> BXCIMManager::defaultManager() {
  const std::shared_ptr<BXCDirector> director = BXCDirector::defaultDirector();
  return director ? director->IMManager() : nullptr;
}

void BXCIMManager::Forward(Operation operation, const std::string& id, BXCSuccessBlock success,
                           BXCFailureBlock failure) const {
  // The body borrows the parameters by reference, so it must run before this call returns. It
  // moves the failure block away, so nothing may use that block after the body has run.
  WithCore(failure, [&](IMManager& ims) {
    (ims.*operation)(id, BXCCoreCompletion(std::move(success), std::move(failure)));
  });
}

// ---- Web operations

void BXCIMManager::listIM(IMsBlock success, BXCFailureBlock failure) const {
  WithCore(failure, [&](IMManager& ims) {
    // The callback owns both blocks, because the references of the outer lambda end with this call
    // and the answer may come later.
    ims.GetIMs([success = std::move(success), failure = std::move(failure)](
                   bool ok, const std::string& error, IMManager::IMs sessions) {
      if (!ok) return BXCInvoke(failure, BXCErrorWithNSString(error));
      BXCInvoke(success, IMsFrom(sessions));
    });
  });
}

void BXCIMManager::createIMWithUID(const std::string& uid, IMBlock success,
                                   BXCFailureBlock failure) const {
  WithCore(failure, [&](IMManager& ims) {
    ims.NewIM(uid, [success = std::move(success), failure = std::move(failure)](
                       bool ok, const std::string& error, std::unique_ptr<IM> session) {
      if (!ok) return BXCInvoke(failure, BXCErrorWithNSString(error));
      // A missing session is passed on as null, so the success block has to accept null.
      BXCInvoke(success, IMFrom(session));
    });
  });
}

void BXCIMManager::createIMWithTeamID(const std::string& /*teamID*/, const BXCUser& user,
                                      IMBlock success, BXCFailureBlock failure) const {
  createIMWithUID(user.userID(), std::move(success), std::move(failure));
}

void BXCIMManager::activeIMWithIMID(const std::string& IMID, BXCSuccessBlock success,
                                    BXCFailureBlock failure) const {
  Forward(&IMManager::ActiveIM, IMID, std::move(success), std::move(failure));
}

void BXCIMManager::closeIMWithIMID(const std::string& IMID, BXCSuccessBlock success,
                                   BXCFailureBlock failure) const {
  Forward(&IMManager::CloseIM, IMID, std::move(success), std::move(failure));
}

void BXCIMManager::starIMWithIMID(const std::string& IMID, BXCSuccessBlock success,
                                  BXCFailureBlock failure) const {
  Forward(&IMManager::StarIM, IMID, std::move(success), std::move(failure));
}

void BXCIMManager::unstarIMWithIMID(const std::string& IMID, BXCSuccessBlock success,
                                    BXCFailureBlock failure) const {
  Forward(&IMManager::UnstarIM, IMID, std::move(success), std::move(failure));
}

// ---- The cache

BXCIMManager::IMs BXCIMManager::fetchIMsFromCache() const {
  // Conversion happens inside the body, while the core manager is still held.
  return WithCore([&](IMManager& ims) { return IMsFrom(ims.FetchImsFromCache()); });
}

std::shared_ptr<BXCIM> BXCIMManager::fetchIMFromCacheByToUID(const std::string& uid) const {
  return WithCore([&](IMManager& ims) { return IMFrom(ims.FetchImFromCacheByToUid(uid)); });
}

std::shared_ptr<BXCIM> BXCIMManager::fetchIMFromCacheByIMID(const std::string& IMID) const {
  return WithCore([&](IMManager& ims) { return IMFrom(ims.FetchImFromCacheByImId(IMID)); });
}

void BXCIMManager::saveIMToCache(const BXCIM& im) const {
  WithCore([&](IMManager& ims) {
    ims.InsertImIntoCache(im.coreIM(), static_cast<long>(brixo::Clock::NowSeconds()));
  });
}
