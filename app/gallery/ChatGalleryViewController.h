#ifndef BRIXO_APP_GALLERY_CHAT_GALLERY_VIEW_CONTROLLER_H_
#define BRIXO_APP_GALLERY_CHAT_GALLERY_VIEW_CONTROLLER_H_

#include <QPointer>
#include <QRect>
#include <memory>

#include "app/kit/ViewController/ViewController.h"

class GalleryDemoSession;
class InWindowDialog;
class QMessageBox;

// Gallery pages of the conversation pane on the demo channel, whose
// messages have every row kind: the newest rows, the first day's rows, the
// newest with a half-typed mention in the composer and the member picker
// open over it, with an upload at its end and another queued behind it, and
// with the question a link that names another host asks: as a window of its
// own where no window manager draws its title, and drawn inside the window
// where the program cannot place one (Wayland); beside the link either way.
class ChatGalleryViewController : public ViewController {
  Q_OBJECT

 public:
  enum class Page { Rows, History, MentionPopup, QueuedUpload, LinkQuestion, LinkQuestionInWindow };

  explicit ChatGalleryViewController(Page page = Page::Rows);
  ~ChatGalleryViewController() override;

  void viewDidLoad() override;
  void viewDidAppear() override;

 protected:
  void setupUi(QWidget* root) override;

 private:
  void typeMention() const;
  void scrollToFirstDay() const;
  void showQueuedUpload() const;
  void showLinkQuestion();
  QRect shownLink();

  const Page page_;
  std::unique_ptr<GalleryDemoSession> session_;
  // After the session: the pane goes first.
  std::unique_ptr<ViewController> chat_;
  // The view holds it.
  QPointer<QMessageBox> question_;
  std::unique_ptr<InWindowDialog> questionInWindow_;
};

#endif  // BRIXO_APP_GALLERY_CHAT_GALLERY_VIEW_CONTROLLER_H_
