#ifndef BRIXO_APP_GALLERY_OPEN_DM_GALLERY_VIEW_CONTROLLER_H_
#define BRIXO_APP_GALLERY_OPEN_DM_GALLERY_VIEW_CONTROLLER_H_

#include "app/gallery/GalleryDemoViewController.h"

// The direct-message picker over the demo team.
class OpenDMGalleryViewController : public GalleryDemoViewController {
  Q_OBJECT

 public:
  OpenDMGalleryViewController();
};

#endif  // BRIXO_APP_GALLERY_OPEN_DM_GALLERY_VIEW_CONTROLLER_H_
