#ifndef BRIXO_APP_GALLERY_GALLERY_DEMO_VIEW_CONTROLLER_H_
#define BRIXO_APP_GALLERY_GALLERY_DEMO_VIEW_CONTROLLER_H_

#include <QSize>
#include <QString>
#include <memory>

#include "app/gallery/GalleryDemoSession.h"
#include "app/kit/ViewController/ViewController.h"

// A gallery page showing one scene of the app over the demo session.
class GalleryDemoViewController : public ViewController {
  Q_OBJECT

 public:
  GalleryDemoViewController(const QString& scene, QSize size,
                            GalleryDemoSession::Team team = GalleryDemoSession::Team::Demo);
  ~GalleryDemoViewController() override;

 protected:
  void setupUi(QWidget* root) override;
  // The scene shown; null when the storyboard lacks it.
  ViewController* content() const { return content_.get(); }

 private:
  // Made first and gone last: the scene reads it throughout.
  std::unique_ptr<GalleryDemoSession> session_;
  std::unique_ptr<ViewController> content_;
  const QSize size_;
};

#endif  // BRIXO_APP_GALLERY_GALLERY_DEMO_VIEW_CONTROLLER_H_
