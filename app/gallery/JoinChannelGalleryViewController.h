#ifndef BRIXO_APP_GALLERY_JOIN_CHANNEL_GALLERY_VIEW_CONTROLLER_H_
#define BRIXO_APP_GALLERY_JOIN_CHANNEL_GALLERY_VIEW_CONTROLLER_H_

#include "app/channels/JoinChannelViewController.h"

// The channel join list over made-up conversations, for the gallery.
class JoinChannelGalleryViewController : public JoinChannelViewController {
  Q_OBJECT

 protected:
  Channels cachedChannels() const override;
  std::shared_ptr<BXCUser> cachedUser(const std::string& uid) const override;
  bool mayCreateConversations() const override;
};

#endif  // BRIXO_APP_GALLERY_JOIN_CHANNEL_GALLERY_VIEW_CONTROLLER_H_
