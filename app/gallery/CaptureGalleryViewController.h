#ifndef BRIXO_APP_GALLERY_CAPTURE_GALLERY_VIEW_CONTROLLER_H_
#define BRIXO_APP_GALLERY_CAPTURE_GALLERY_VIEW_CONTROLLER_H_

#include <memory>

#include "app/kit/ViewController/ViewController.h"

namespace Ui {
class CaptureGalleryViewController;
}

// A gallery page of a capture panel: a made-up desktop, dimmed, with a
// selection at full brightness, a rectangle, an ellipse and an arrow drawn
// on it, and the tool bar with the arrow chosen.
class CaptureGalleryViewController : public ViewController {
  Q_OBJECT

 public:
  CaptureGalleryViewController();
  ~CaptureGalleryViewController() override;

  void viewDidLoad() override;

 protected:
  void setupUi(QWidget* root) override;

 private:
  std::unique_ptr<Ui::CaptureGalleryViewController> ui_;
};

#endif  // BRIXO_APP_GALLERY_CAPTURE_GALLERY_VIEW_CONTROLLER_H_
