#ifndef BRIXO_APP_GALLERY_SESSION_LIST_GALLERY_VIEW_CONTROLLER_H_
#define BRIXO_APP_GALLERY_SESSION_LIST_GALLERY_VIEW_CONTROLLER_H_

#include "app/gallery/GalleryDemoViewController.h"

// A gallery page of the conversation list over the demo team, with the
// connection banner shown.
class SessionListGalleryViewController : public GalleryDemoViewController {
  Q_OBJECT

 public:
  SessionListGalleryViewController();

  void viewDidLoad() override;
};

#endif  // BRIXO_APP_GALLERY_SESSION_LIST_GALLERY_VIEW_CONTROLLER_H_
