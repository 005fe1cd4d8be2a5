/*
 * Shows a storyboard scene, named by the caller, on top of a demo session of the chosen team, and
 * takes the scene down before the session whose caches it reads.
 */
#include "app/gallery/GalleryDemoViewController.h"

#include <QVBoxLayout>
#include <QWidget>

#include "app/gallery/GalleryDemoSession.h"
#include "app/kit/ViewController/Storyboard.h"

GalleryDemoViewController::GalleryDemoViewController(const QString& scene, QSize size,
                                                     GalleryDemoSession::Team team)
    : session_(std::make_unique<GalleryDemoSession>(team)),
      content_(Storyboard::main().instantiate(scene)),
      size_(size) {}

GalleryDemoViewController::~GalleryDemoViewController() {
  content_.reset();
  session_.reset();
}

void GalleryDemoViewController::setupUi(QWidget* root) {
  auto layout = std::make_unique<QVBoxLayout>();
  layout->setContentsMargins(0, 0, 0, 0);
  // Without a scene the page stays empty but still gets its size.
  if (content_) layout->addWidget(content_->view());
  root->setLayout(layout.release());
  root->resize(size_);
}
