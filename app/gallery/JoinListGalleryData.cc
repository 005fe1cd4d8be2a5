/*
 * Builds the made-up channels and users afresh on each call, so callers share no objects. The two
 * functions are tied by user ids: a channel's creator is looked up through user().
 */
#include "app/gallery/JoinListGalleryData.h"

#include "cocoa/BXCChannel.h"
#include "cocoa/BXCUser.h"

namespace join_list_gallery {

namespace {

// 14 Dec 2026, 09:30 UTC, and a day apart each.
constexpr double kCreated = 1797240600;
constexpr double kDay = 86400;

std::shared_ptr<BXCChannel> listedChannel(const char* id, const char* name, int daysAgo,
                                          const char* creator, bool isPublic, bool disabled) {
  // Counts back in seconds: 2 days ago is kCreated minus 172800.
  return BXCChannel::createWithChannelID(id, name, kCreated - daysAgo * kDay, creator, isPublic,
                                         false, disabled, false);
}

}  // namespace

std::vector<std::shared_ptr<BXCChannel>> channels() {
  return {
      listedChannel("c1", "design-reviews", 2, "u1", true, false),
      listedChannel("c2", "café", 30, "u2", true, false),
      listedChannel("c3", "release-train", 90, "u9", true, false),
      listedChannel("g1", "Offsite planning", 5, "u2", false, true),
      listedChannel("g2", "hiring-2026", 40, "u1", false, true),
  };
}

// Knows only u1 and u2. The creator u9 of release-train is left out, so that row shows a list
// without its creator's details.
std::shared_ptr<BXCUser> user(const std::string& uid) {
  if (uid == "u1") return BXCUser::createWithUserID(uid, "ada", "Ada", "", "", 1, 1, "", "", "");
  if (uid == "u2") return BXCUser::createWithUserID(uid, "li", "Li Wei", "", "", 1, 1, "", "", "");
  return nullptr;
}

}  // namespace join_list_gallery
