#ifndef BRIXO_APP_GALLERY_MAIN_VIEW_GALLERY_VIEW_CONTROLLER_H_
#define BRIXO_APP_GALLERY_MAIN_VIEW_GALLERY_VIEW_CONTROLLER_H_

#include "app/gallery/GalleryDemoViewController.h"

// The main window over the demo team, or over the hostile one.
class MainViewGalleryViewController : public GalleryDemoViewController {
  Q_OBJECT

 public:
  explicit MainViewGalleryViewController(
      GalleryDemoSession::Team team = GalleryDemoSession::Team::Demo);
};

#endif  // BRIXO_APP_GALLERY_MAIN_VIEW_GALLERY_VIEW_CONTROLLER_H_
