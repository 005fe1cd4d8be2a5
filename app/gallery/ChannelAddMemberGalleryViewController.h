#ifndef BRIXO_APP_GALLERY_CHANNEL_ADD_MEMBER_GALLERY_VIEW_CONTROLLER_H_
#define BRIXO_APP_GALLERY_CHANNEL_ADD_MEMBER_GALLERY_VIEW_CONTROLLER_H_

#include <memory>

#include "app/kit/ViewController/ViewController.h"

class GalleryDemoSession;

// A gallery page of the add-member screen over a demo channel's team.
class ChannelAddMemberGalleryViewController : public ViewController {
  Q_OBJECT

 public:
  ChannelAddMemberGalleryViewController();
  ~ChannelAddMemberGalleryViewController() override;

  void viewDidLoad() override;

 protected:
  void setupUi(QWidget* root) override;

 private:
  std::unique_ptr<GalleryDemoSession> session_;
  // After the session: the screen goes first.
  std::unique_ptr<ViewController> screen_;
};

#endif  // BRIXO_APP_GALLERY_CHANNEL_ADD_MEMBER_GALLERY_VIEW_CONTROLLER_H_
