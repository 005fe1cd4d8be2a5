/*
 * Feeds the group join list from the same made-up conversations and creators as the channel page,
 * and likewise permits creating conversations.
 */
#include "app/gallery/JoinGroupGalleryViewController.h"

#include "app/gallery/JoinListGalleryData.h"

JoinListViewController::Channels JoinGroupGalleryViewController::cachedChannels() const {
  return join_list_gallery::channels();
}

std::shared_ptr<BXCUser> JoinGroupGalleryViewController::cachedUser(const std::string& uid) const {
  return join_list_gallery::user(uid);
}

bool JoinGroupGalleryViewController::mayCreateConversations() const { return true; }
