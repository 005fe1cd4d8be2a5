/*
 * Places a conversation list, edge to edge, over a demo session that is created before it and
 * destroyed after it. Once the view has loaded, the list is handed a disconnected state directly,
 * with no real connection involved.
 */
#include "app/shell/SessionListGalleryViewController.h"

#include <QVBoxLayout>
#include <QWidget>

#include "app/sessions/SessionViewController.h"
#include "app/shell/GalleryDemoSession.h"
#include "cocoa/BXCDirector.h"

SessionListGalleryViewController::SessionListGalleryViewController()
    : session_(std::make_unique<GalleryDemoSession>()),
      list_(std::make_unique<SessionViewController>()) {}

SessionListGalleryViewController::~SessionListGalleryViewController() {
  list_.reset();
  session_.reset();
}

void SessionListGalleryViewController::setupUi(QWidget* root) {
  auto layout = std::make_unique<QVBoxLayout>();
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_->view());
  // setLayout takes ownership, hence the release.
  root->setLayout(layout.release());
  root->resize(250, 600);
}

void SessionListGalleryViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  list_->handleConnectToXMPPStateChange(BXCConnectionStateDisconnected);
}
