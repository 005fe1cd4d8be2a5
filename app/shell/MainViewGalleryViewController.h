#ifndef BRIXO_APP_SHELL_MAIN_VIEW_GALLERY_VIEW_CONTROLLER_H_
#define BRIXO_APP_SHELL_MAIN_VIEW_GALLERY_VIEW_CONTROLLER_H_

#include "app/shell/GalleryDemoViewController.h"

// The main window over the demo team.
class MainViewGalleryViewController : public GalleryDemoViewController {
  Q_OBJECT

 public:
  MainViewGalleryViewController();
};

#endif  // BRIXO_APP_SHELL_MAIN_VIEW_GALLERY_VIEW_CONTROLLER_H_
