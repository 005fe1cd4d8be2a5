#ifndef BRIXO_APP_GALLERY_CHAT_CONTENT_GALLERY_VIEW_CONTROLLER_H_
#define BRIXO_APP_GALLERY_CHAT_CONTENT_GALLERY_VIEW_CONTROLLER_H_

#include <memory>

#include "app/kit/ViewController/ViewController.h"

class BXKChatData;
class GalleryDemoSession;

// A gallery page of the message contents: link preview, picture, file,
// snippet, mail, file comment, card and voice bubbles, one under another; or
// the pictures alone, one of them moving, beside a file box.
class ChatContentGalleryViewController : public ViewController {
  Q_OBJECT

 public:
  enum class Page { Contents, Pictures };

  explicit ChatContentGalleryViewController(Page page = Page::Contents);
  ~ChatContentGalleryViewController() override;

  void viewDidLoad() override;

 protected:
  void setupUi(QWidget* root) override;

 private:
  void place(const std::shared_ptr<BXKChatData>& row);

  const Page page_;
  std::unique_ptr<GalleryDemoSession> session_;
  int y_ = 0;
};

#endif  // BRIXO_APP_GALLERY_CHAT_CONTENT_GALLERY_VIEW_CONTROLLER_H_
