#ifndef BRIXO_COCOA_BXC_STAR_MANAGER_H_
#define BRIXO_COCOA_BXC_STAR_MANAGER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cocoa/BXCManagerFront.h"
#include "cocoa/BXCNetworkingObject.h"
#include "cocoa/BXCTypes.h"

namespace brixo {
class Director;
class StarManager;
}  // namespace brixo

class BXCStar;

// The starred items of one session. Main thread; callbacks run on the main
// thread, a failure with the core's text (code 200). Once its session is
// replaced, operations fail with "NOT_FOUND".
class BXCStarManager : public BXCNetworkingObject, public BXCManagerFront<brixo::StarManager> {
 public:
  using Stars = std::vector<std::shared_ptr<BXCStar>>;
  using StarsBlock = std::function<void(Stars stars)>;

  // init: stops the process unless a session is installed.
  static std::shared_ptr<BXCStarManager> create();
  // sharedManager: the installed session's star front; null without one.
  static std::shared_ptr<BXCStarManager> sharedManager();

  // getStarredItemsWithPage:numPerPage:success:failure: in the server's order.
  void getStarredItemsWithPage(uint64_t page, uint64_t numPerPage, StarsBlock success,
                               BXCFailureBlock failure) const;
  // starMessageWithChannelID:messageID:success:failure:
  void starMessageWithChannelID(const std::string& channelID, const std::string& messageID,
                                BXCSuccessBlock success, BXCFailureBlock failure) const;
  // unstarMessageWithStarID:success:failure:
  void unstarMessageWithStarID(const std::string& starID, BXCSuccessBlock success,
                               BXCFailureBlock failure) const;
  // unstarMessageWithChannelID:messageID:success:failure:
  void unstarMessageWithChannelID(const std::string& channelID, const std::string& messageID,
                                  BXCSuccessBlock success, BXCFailureBlock failure) const;

 private:
  explicit BXCStarManager(std::weak_ptr<brixo::Director> core);
};

#endif  // BRIXO_COCOA_BXC_STAR_MANAGER_H_
