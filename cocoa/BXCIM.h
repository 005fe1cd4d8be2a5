#ifndef BRIXO_COCOA_BXC_IM_H_
#define BRIXO_COCOA_BXC_IM_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/im/im.h"

class BXCUser;

// A direct-message session as the app sees it: a copy of the core session,
// never following later cache changes.
class BXCIM {
 public:
  // initWithIMID:creatorUID:toUID:starred: from the signed-in user ("" without
  // one), created at 0.
  static std::shared_ptr<BXCIM> createWithIMID(const std::string& IMID,
                                               const std::string& creatorUID,
                                               const std::string& toUID, bool starred);
  // IMWithCoreIM: neither the creation time nor the from uid comes along.
  static std::shared_ptr<BXCIM> IMWithCoreIM(const brixo::IM& im);

  BXCIM(const BXCIM&) = delete;
  BXCIM& operator=(const BXCIM&) = delete;

  std::string IMID() const { return im_->id(); }
  std::string creatorUID() const { return im_->creator(); }
  std::string creator() const { return creatorUID(); }
  // The other party's uid as stored, whether or not the user cache knows it.
  std::string toUID() const { return im_->to_uid(); }
  // The other party from the user cache, looked up on every call; null when
  // not cached. A copy made by withUser answers the user it was given.
  std::shared_ptr<BXCUser> user() const;
  // A copy that keeps `user` (null: not cached) as its other party, read off
  // the main thread beside the session, so that no lookup reaches the cache
  // on the main thread.
  std::shared_ptr<BXCIM> withUser(std::shared_ptr<BXCUser> user) const;
  // The chat front's shown count for this session; 0 without a session.
  uint64_t numUnread() const;
  bool isStarred() const { return im_->starred(); }
  // This object only; neither the cache nor the server.
  void setStarred(bool starred) { im_->set_starred(starred); }

  const brixo::IM& coreIM() const { return *im_; }

 private:
  explicit BXCIM(std::unique_ptr<brixo::IM> im);

  std::unique_ptr<brixo::IM> im_;
  std::optional<std::shared_ptr<BXCUser>> keptUser_;
};

#endif  // BRIXO_COCOA_BXC_IM_H_
