/*
 * Sets up the shared gallery demo with the "MainViewController" identifier at 960 by 640.
 */
#include "app/shell/MainViewGalleryViewController.h"

MainViewGalleryViewController::MainViewGalleryViewController()
    : GalleryDemoViewController(QStringLiteral("MainViewController"), QSize(960, 640)) {}
