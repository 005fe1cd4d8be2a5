#ifndef BRIXO_APP_SHELL_CHAT_GALLERY_VIEW_CONTROLLER_H_
#define BRIXO_APP_SHELL_CHAT_GALLERY_VIEW_CONTROLLER_H_

#include <memory>

#include "app/kit/ViewController/ViewController.h"

class GalleryDemoSession;

// A gallery page of the conversation pane: a demo channel with messages
// over two days (text, activity, picture, file and voice), one failed and
// one still sending.
class ChatGalleryViewController : public ViewController {
  Q_OBJECT

 public:
  ChatGalleryViewController();
  ~ChatGalleryViewController() override;

  void viewDidLoad() override;

 protected:
  void setupUi(QWidget* root) override;

 private:
  void saveMessages() const;

  std::unique_ptr<GalleryDemoSession> session_;
  // After the session: the pane goes first.
  std::unique_ptr<ViewController> chat_;
};

#endif  // BRIXO_APP_SHELL_CHAT_GALLERY_VIEW_CONTROLLER_H_
