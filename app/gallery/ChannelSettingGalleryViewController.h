#ifndef BRIXO_APP_GALLERY_CHANNEL_SETTING_GALLERY_VIEW_CONTROLLER_H_
#define BRIXO_APP_GALLERY_CHANNEL_SETTING_GALLERY_VIEW_CONTROLLER_H_

#include "app/gallery/GalleryDemoViewController.h"

// The notification preference sheet of the demo team's public channel.
class ChannelSettingGalleryViewController : public GalleryDemoViewController {
  Q_OBJECT

 public:
  ChannelSettingGalleryViewController();
};

#endif  // BRIXO_APP_GALLERY_CHANNEL_SETTING_GALLERY_VIEW_CONTROLLER_H_
