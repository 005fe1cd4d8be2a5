/*
 * Shows the app's OpenDMViewController scene at 420 x 480 over the default team.
 */
#include "app/gallery/OpenDMGalleryViewController.h"

OpenDMGalleryViewController::OpenDMGalleryViewController()
    : GalleryDemoViewController(QStringLiteral("OpenDMViewController"), QSize(420, 480)) {}
