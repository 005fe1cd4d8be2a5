#include "app/shell/MainStoryboard.h"

#include "app/kit/ViewController/Storyboard.h"
#include "app/shell/KitControlsGalleryViewController.h"
#include "app/shell/KitViewsGalleryViewController.h"
#include "app/shell/MainViewController.h"
#include "app/shell/SessionRowsGalleryViewController.h"
#include "app/shell/SubdomainViewController.h"

void MainStoryboard::addScenes(Storyboard& storyboard) {
  storyboard.addScene<SubdomainViewController>(QStringLiteral("SubdomainViewController"));
  storyboard.addScene<KitViewsGalleryViewController>(
      QStringLiteral("KitViewsGalleryViewController"));
  storyboard.addScene<KitControlsGalleryViewController>(
      QStringLiteral("KitControlsGalleryViewController"));
  storyboard.addScene<MainViewController>(QStringLiteral("MainViewController"));
  storyboard.addScene<SessionRowsGalleryViewController>(
      QStringLiteral("SessionRowsGalleryViewController"));
}
