#ifndef BRIXO_APP_GALLERY_CHAT_GALLERY_VIEW_CONTROLLER_H_
#define BRIXO_APP_GALLERY_CHAT_GALLERY_VIEW_CONTROLLER_H_

#include <memory>

#include "app/kit/ViewController/ViewController.h"

class GalleryDemoSession;

// Gallery pages of the conversation pane on the demo channel, whose
// messages have every row kind: the newest rows, the first day's rows, and
// the newest with a half-typed mention in the composer and the member picker
// open over it.
class ChatGalleryViewController : public ViewController {
  Q_OBJECT

 public:
  enum class Page { Rows, History, MentionPopup };

  explicit ChatGalleryViewController(Page page = Page::Rows);
  ~ChatGalleryViewController() override;

  void viewDidLoad() override;
  void viewDidAppear() override;

 protected:
  void setupUi(QWidget* root) override;

 private:
  void typeMention() const;
  void scrollToFirstDay() const;

  const Page page_;
  std::unique_ptr<GalleryDemoSession> session_;
  // After the session: the pane goes first.
  std::unique_ptr<ViewController> chat_;
};

#endif  // BRIXO_APP_GALLERY_CHAT_GALLERY_VIEW_CONTROLLER_H_
