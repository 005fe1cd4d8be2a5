#ifndef BRIXO_APP_GALLERY_KIT_VIEWS_GALLERY_VIEW_CONTROLLER_H_
#define BRIXO_APP_GALLERY_KIT_VIEWS_GALLERY_VIEW_CONTROLLER_H_

#include <memory>

#include "app/kit/ViewController/ViewController.h"

namespace Ui {
class KitViewsGalleryViewController;
}

// A gallery page of the kit's plain views: presence dots, labels and a split
// view, as the screens put them together.
class KitViewsGalleryViewController : public ViewController {
  Q_OBJECT

 public:
  KitViewsGalleryViewController();
  ~KitViewsGalleryViewController() override;

  void viewDidLoad() override;

 protected:
  void setupUi(QWidget* root) override;

 private:
  std::unique_ptr<Ui::KitViewsGalleryViewController> ui_;
};

#endif  // BRIXO_APP_GALLERY_KIT_VIEWS_GALLERY_VIEW_CONTROLLER_H_
