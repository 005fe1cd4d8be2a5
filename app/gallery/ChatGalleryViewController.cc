#include "app/gallery/ChatGalleryViewController.h"

#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "app/chat/ChatUploadProgress.h"
#include "app/chat/ChatUploader.h"
#include "app/chat/ChatViewController.h"
#include "app/gallery/GalleryDemoSession.h"
#include "app/kit/AlertPresenter.h"
#include "app/kit/LinkQuestion.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/Views/BXKTextView.h"
#include "cocoa/BXCTypes.h"

namespace {

constexpr int kPageWidth = 760;
constexpr int kPageHeight = 740;

}  // namespace

ChatGalleryViewController::ChatGalleryViewController(Page page) : page_(page) {}

ChatGalleryViewController::~ChatGalleryViewController() = default;

void ChatGalleryViewController::setupUi(QWidget* root) {
  root->setFixedSize(kPageWidth, kPageHeight);
}

void ChatGalleryViewController::viewDidLoad() {
  session_ = std::make_unique<GalleryDemoSession>();
  chat_ = Storyboard::main().instantiate(QStringLiteral("ChatViewController"));
  auto* const chat = qobject_cast<ChatViewController*>(chat_.get());
  if (!chat) return;
  chat->view()->setParent(view());
  chat->view()->setGeometry(view()->rect());
  chat->view()->show();
  chat->resetData(BXCChannelTypeChannel, QString::fromLatin1(GalleryDemoSession::kChannelID));
}

void ChatGalleryViewController::viewDidAppear() {
  ViewController::viewDidAppear();
  if (page_ == Page::MentionPopup) typeMention();
  if (page_ == Page::History) scrollToFirstDay();
  if (page_ == Page::QueuedUpload) showQueuedUpload();
  if (page_ == Page::LinkQuestion) showLinkQuestion();
}

// The first upload's bytes are all out; the service has yet to take them.
void ChatGalleryViewController::showQueuedUpload() const {
  auto* const bar =
      chat_ ? chat_->view()->findChild<QProgressBar*>(QStringLiteral("_uploadProgressBar"))
            : nullptr;
  if (!bar) return;
  bar->setValue(ChatUploader::kProgressBarMaximum);
  bar->show();
  ChatUploadProgress::showWaiting(*bar, 1);
}

// Drawn where it opens over the window, below the middle of the pane, in a
// frame that shows its title as a window's would.
void ChatGalleryViewController::showLinkQuestion() {
  auto frame = std::make_unique<QFrame>(view());
  frame->setFrameShape(QFrame::Box);
  frame->setAutoFillBackground(true);
  auto* const layout = new QVBoxLayout(frame.get());
  question_ =
      AlertPresenter::question(bxk::linkQuestionText(QUrl(QStringLiteral("https://evil.test/a"))),
                               qtTrId("S_BUTTON_TITLE_OPEN_LINK"), qtTrId("S_BUTTON_TITLE_CANCEL"),
                               AlertPresenter::DefaultButton::Cancel,
                               qtTrId("S_LINK_QUESTION_TITLE"), frame.get())
          .release();
  question_->setWindowFlags(Qt::Widget);
  auto* const title = new QLabel(question_->windowTitle(), frame.get());
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  layout->addWidget(title);
  layout->addWidget(question_);
  frame->adjustSize();
  frame->move((view()->width() - frame->width()) / 2, view()->height() / 2);
  frame.release()->show();
}

void ChatGalleryViewController::scrollToFirstDay() const {
  auto* const scroll = chat_ ? chat_->view()->findChild<QScrollArea*>() : nullptr;
  if (scroll) scroll->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
}

// Typed as the user would: the "@" opens the picker, the letters filter it.
void ChatGalleryViewController::typeMention() const {
  auto* const input = chat_ ? chat_->view()->findChild<BXKTextView*>() : nullptr;
  if (!input) return;
  input->setFocus();
  input->insertPlainText(QStringLiteral("Can you check this, @"));
  input->insertPlainText(QStringLiteral("a"));
}
