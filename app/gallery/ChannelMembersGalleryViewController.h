#ifndef BRIXO_APP_GALLERY_CHANNEL_MEMBERS_GALLERY_VIEW_CONTROLLER_H_
#define BRIXO_APP_GALLERY_CHANNEL_MEMBERS_GALLERY_VIEW_CONTROLLER_H_

#include <memory>

#include "app/kit/ViewController/ViewController.h"

class BXKNavigationController;
class GalleryDemoSession;

// A gallery page of the member list as the chat view's side panel shows it:
// a demo group's members, one row hovered.
class ChannelMembersGalleryViewController : public ViewController {
  Q_OBJECT

 public:
  ChannelMembersGalleryViewController();
  ~ChannelMembersGalleryViewController() override;

  void viewDidLoad() override;

 protected:
  void setupUi(QWidget* root) override;

 private:
  void hoverSecondMember();

  std::unique_ptr<GalleryDemoSession> session_;
  // After the session: the panel's screens go first.
  std::unique_ptr<BXKNavigationController> panel_;
};

#endif  // BRIXO_APP_GALLERY_CHANNEL_MEMBERS_GALLERY_VIEW_CONTROLLER_H_
