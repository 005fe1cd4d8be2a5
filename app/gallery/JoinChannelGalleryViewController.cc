/*
 * Feeds the channel join list from join_list_gallery instead of a session's cache, and permits
 * creating conversations whatever the user's rights are.
 */
#include "app/gallery/JoinChannelGalleryViewController.h"

#include "app/gallery/JoinListGalleryData.h"

JoinListViewController::Channels JoinChannelGalleryViewController::cachedChannels() const {
  return join_list_gallery::channels();
}

std::shared_ptr<BXCUser> JoinChannelGalleryViewController::cachedUser(
    const std::string& uid) const {
  return join_list_gallery::user(uid);
}

bool JoinChannelGalleryViewController::mayCreateConversations() const { return true; }
