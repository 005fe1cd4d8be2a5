#include "app/shell/MainStoryboard.h"

#include "app/chat/ChatViewController.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/shell/CheckVersionViewController.h"
#include "app/shell/InitPasswordViewController.h"
#include "app/shell/KitControlsGalleryViewController.h"
#include "app/shell/KitViewsGalleryViewController.h"
#include "app/shell/LoginViewController.h"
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
  storyboard.addScene<ChatViewController>(QStringLiteral("ChatViewController"));
  storyboard.addScene<SessionRowsGalleryViewController>(
      QStringLiteral("SessionRowsGalleryViewController"));
  storyboard.addScene<LoginViewController>(QStringLiteral("LoginViewController"));
  storyboard.addScene<InitPasswordViewController>(QStringLiteral("InitPasswordViewController"));
  storyboard.addScene<CheckVersionViewController>(QStringLiteral("CheckVersionViewController"));
  using Presentation = Storyboard::Presentation;
  storyboard.addSegue(QStringLiteral("subdomain2login"), QStringLiteral("LoginViewController"),
                      Presentation::Window);
  storyboard.addSegue(QStringLiteral("subdomain2checkversion"),
                      QStringLiteral("CheckVersionViewController"), Presentation::Window);
  storyboard.addSegue(QStringLiteral("login2main"), QStringLiteral("MainViewController"),
                      Presentation::Window);
  storyboard.addSegue(QStringLiteral("login2initPassword"),
                      QStringLiteral("InitPasswordViewController"), Presentation::Window);
  storyboard.addSegue(QStringLiteral("initPassword2main"), QStringLiteral("MainViewController"),
                      Presentation::Window);
}
