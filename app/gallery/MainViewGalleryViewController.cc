/*
 * Shows the app's MainViewController scene at 960 x 640 over the chosen team.
 */
#include "app/gallery/MainViewGalleryViewController.h"

MainViewGalleryViewController::MainViewGalleryViewController(GalleryDemoSession::Team team)
    : GalleryDemoViewController(QStringLiteral("MainViewController"), QSize(960, 640), team) {}
