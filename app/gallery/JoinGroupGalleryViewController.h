#ifndef BRIXO_APP_GALLERY_JOIN_GROUP_GALLERY_VIEW_CONTROLLER_H_
#define BRIXO_APP_GALLERY_JOIN_GROUP_GALLERY_VIEW_CONTROLLER_H_

#include "app/channels/JoinGroupViewController.h"

// The group join list over made-up conversations, for the gallery.
class JoinGroupGalleryViewController : public JoinGroupViewController {
  Q_OBJECT

 protected:
  Channels cachedChannels() const override;
  std::shared_ptr<BXCUser> cachedUser(const std::string& uid) const override;
  bool mayCreateConversations() const override;
};

#endif  // BRIXO_APP_GALLERY_JOIN_GROUP_GALLERY_VIEW_CONTROLLER_H_
