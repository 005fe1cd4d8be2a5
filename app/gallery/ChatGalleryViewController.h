#ifndef BRIXO_APP_GALLERY_CHAT_GALLERY_VIEW_CONTROLLER_H_
#define BRIXO_APP_GALLERY_CHAT_GALLERY_VIEW_CONTROLLER_H_

#include <QPointer>
#include <memory>

#include "app/kit/ViewController/ViewController.h"

class GalleryDemoSession;
class QMessageBox;

// Gallery pages of the conversation pane on the demo channel, whose
// messages have every row kind: the newest rows, the first day's rows, the
// newest with a half-typed mention in the composer and the member picker
// open over it, with an upload at its end and another queued behind it, and
// with the question a link that names another host asks.
class ChatGalleryViewController : public ViewController {
  Q_OBJECT

 public:
  enum class Page { Rows, History, MentionPopup, QueuedUpload, LinkQuestion };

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

  const Page page_;
  std::unique_ptr<GalleryDemoSession> session_;
  // After the session: the pane goes first.
  std::unique_ptr<ViewController> chat_;
  // The view holds it.
  QPointer<QMessageBox> question_;
};

#endif  // BRIXO_APP_GALLERY_CHAT_GALLERY_VIEW_CONTROLLER_H_
