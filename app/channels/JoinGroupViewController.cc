/*
 * Sets up the shared join list for private groups that are disabled. It supplies the filter, the
 * name match, the row maker and the operation behind the Join button, and the base class runs
 * them.
 */
#include "app/channels/JoinGroupViewController.h"

#include "app/channels/JoinGroupCellView.h"
#include "app/kit/Constants.h"
#include "cocoa/BXCChannel.h"
#include "cocoa/BXCChannelManager.h"

namespace {

// Members or not: a closed group can be re-opened by anyone who sees it.
bool isDisabledGroup(const BXCChannel& channel) {
  return !channel.isPublicChannel() && channel.isDisabled();
}

// "gen" finds "General"; "cafe" does not find "café".
bool containsIgnoringCase(const QString& name, const QString& searchText) {
  return name.contains(searchText, Qt::CaseInsensitive);
}

std::unique_ptr<JoinCellView> makeGroupRowView() { return std::make_unique<JoinGroupCellView>(); }

}  // namespace

// The join operation enables the group again. Without a refill on appearance, the table is filled
// when the view loads and after that only when the search text changes. The click notification
// must match the one JoinGroupCellView posts.
JoinGroupViewController::JoinGroupViewController()
    : JoinListViewController(Kind{
          .titleKey = "S_SESSION_JOIN_GROUP_TITLE",
          .searchPlaceholderKey = "S_SESSION_SEARCH_GROUP_PLACEHOLDER",
          .newButtonKey = "S_SESSION_GROUP_CREAT",
          .newSegue = "joingroup2newgroup",
          .isCandidate = &isDisabledGroup,
          .nameMatches = &containsIgnoringCase,
          .refillsOnAppearance = false,
          .makeRowView = &makeGroupRowView,
          .rowClickNotification = &sessionJoinGroupButtonDidClickNotification,
          .join = &BXCChannelManager::enableGroupByGroupID,
          .joinNotification = &groupDidJoinNotification,
          .joinFailureLog = "Enable group failed with error ",
          .createNotification = &groupDidCreateNotification,
      }) {}
