#ifndef BRIXO_COCOA_BXC_IM_MANAGER_H_
#define BRIXO_COCOA_BXC_IM_MANAGER_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cocoa/BXCManagerFront.h"
#include "cocoa/BXCNetworkingObject.h"
#include "cocoa/BXCTypes.h"

namespace brixo {
class Director;
class IMManager;
}  // namespace brixo

class BXCIM;
class BXCUser;

// The direct-message sessions front of one session. Main thread. Once its
// session is replaced, operations fail with "NOT_FOUND" and reads are empty.
class BXCIMManager : public BXCNetworkingObject, public BXCManagerFront<brixo::IMManager> {
 public:
  using IMs = std::vector<std::shared_ptr<BXCIM>>;
  using IMBlock = std::function<void(std::shared_ptr<BXCIM> im)>;
  using IMsBlock = std::function<void(IMs ims)>;

  // init: stops the process unless a session is installed.
  static std::shared_ptr<BXCIMManager> create();
  // The front of the installed session; null without one.
  static std::shared_ptr<BXCIMManager> defaultManager();

  BXCIMManager(const BXCIMManager&) = delete;
  BXCIMManager& operator=(const BXCIMManager&) = delete;

  // ---- Web operations; callbacks run on the main thread and a failure
  // carries the core's text (code 200).

  // listIMSuccess:failure: every cached session after the server's list.
  void listIM(IMsBlock success, BXCFailureBlock failure) const;
  // createIMWithUID:success:failure:
  void createIMWithUID(const std::string& uid, IMBlock success, BXCFailureBlock failure) const;
  // createIMWithTeamID:user:success:failure: the team id is not used.
  void createIMWithTeamID(const std::string& teamID, const BXCUser& user, IMBlock success,
                          BXCFailureBlock failure) const;
  // activeIMWithIMID:success:failure:
  void activeIMWithIMID(const std::string& IMID, BXCSuccessBlock success,
                        BXCFailureBlock failure) const;
  // closeIMWithIMID:success:failure: unstars, then closes.
  void closeIMWithIMID(const std::string& IMID, BXCSuccessBlock success,
                       BXCFailureBlock failure) const;
  // starIMWithIMID:success:failure:
  void starIMWithIMID(const std::string& IMID, BXCSuccessBlock success,
                      BXCFailureBlock failure) const;
  // unstarIMWithIMID:success:failure:
  void unstarIMWithIMID(const std::string& IMID, BXCSuccessBlock success,
                        BXCFailureBlock failure) const;

  // ---- The cache, on the caller's thread.

  IMs fetchIMsFromCache() const;
  // fetchIMFromCacheByToUID: null when none.
  std::shared_ptr<BXCIM> fetchIMFromCacheByToUID(const std::string& uid) const;
  // fetchIMFromCacheByIMID: null when none.
  std::shared_ptr<BXCIM> fetchIMFromCacheByIMID(const std::string& IMID) const;
  // saveIMToCache: a stored row of that id stays as it is.
  void saveIMToCache(const BXCIM& im) const;

 private:
  using Operation = void (brixo::IMManager::*)(
      const std::string& id, std::function<void(bool ok, const std::string& error)>) const;

  explicit BXCIMManager(std::weak_ptr<brixo::Director> core);
  // An operation on one session whose success carries nothing.
  void Forward(Operation operation, const std::string& id, BXCSuccessBlock success,
               BXCFailureBlock failure) const;
};

#endif  // BRIXO_COCOA_BXC_IM_MANAGER_H_
