#include "app/gallery/SessionListGalleryViewController.h"

#include "app/sessions/SessionViewController.h"
#include "cocoa/BXCDirector.h"

SessionListGalleryViewController::SessionListGalleryViewController()
    : GalleryDemoViewController(QStringLiteral("SessionViewController"), QSize(250, 600)) {}

void SessionListGalleryViewController::viewDidLoad() {
  GalleryDemoViewController::viewDidLoad();
  if (auto* const list = qobject_cast<SessionViewController*>(content())) {
    // The longest of the banner's titles, which the column cannot hold whole.
    list->connectionWasReplaced();
    list->handleConnectToXMPPStateChange(BXCConnectionStateDisconnected);
  }
}
