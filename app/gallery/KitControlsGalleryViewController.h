#ifndef BRIXO_APP_GALLERY_KIT_CONTROLS_GALLERY_VIEW_CONTROLLER_H_
#define BRIXO_APP_GALLERY_KIT_CONTROLS_GALLERY_VIEW_CONTROLLER_H_

#include <memory>

#include "app/kit/ViewController/ViewController.h"

namespace Ui {
class KitControlsGalleryViewController;
}

// A gallery page of the kit's controls: buttons in each of their states,
// search fields, toasts in their three places and a menu of item views.
class KitControlsGalleryViewController : public ViewController {
  Q_OBJECT

 public:
  KitControlsGalleryViewController();
  ~KitControlsGalleryViewController() override;

  void viewDidLoad() override;

 protected:
  void setupUi(QWidget* root) override;

 private:
  void showButtons();
  void showSearchFields();
  void showToasts();
  void showMenu();

  std::unique_ptr<Ui::KitControlsGalleryViewController> ui_;
};

#endif  // BRIXO_APP_GALLERY_KIT_CONTROLS_GALLERY_VIEW_CONTROLLER_H_
