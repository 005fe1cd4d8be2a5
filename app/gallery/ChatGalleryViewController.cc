/*
 * Shows one conversation pane on the demo channel and puts it into the state that page_ names.
 * viewDidLoad makes the session, then the pane, and points the pane at the channel; viewDidAppear
 * then runs the helper that fits the page, or none for the plain rows. The history, mention and
 * upload helpers search the pane for their widget and do nothing where it is absent, while the
 * link question is placed beside a link found on screen.
 */
#include "app/gallery/ChatGalleryViewController.h"

#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QWidget>

#include "app/chat/BXKAttributedLabel.h"
#include "app/chat/ChatUploadProgress.h"
#include "app/chat/ChatUploader.h"
#include "app/chat/ChatViewController.h"
#include "app/gallery/GalleryDemoSession.h"
#include "app/kit/AlertPresenter.h"
#include "app/kit/FrameBeside.h"
#include "app/kit/LinkQuestion.h"
#include "app/kit/ViewController/DrawnWindowTitle.h"
#include "app/kit/ViewController/InWindowDialog.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/Views/BXKTextView.h"
#include "cocoa/BXCTypes.h"

namespace {

constexpr int kPageWidth = 760;
constexpr int kPageHeight = 740;

}  // namespace

ChatGalleryViewController::ChatGalleryViewController(Page page) : page_(page) {}

// Defined here, where the session and the dialog are complete types, which unique_ptr needs to
// delete them.
ChatGalleryViewController::~ChatGalleryViewController() = default;

void ChatGalleryViewController::setupUi(QWidget* root) {
  // The pane's geometry is set once, in viewDidLoad, and no layout would follow a later resize.
  root->setFixedSize(kPageWidth, kPageHeight);
}

void ChatGalleryViewController::viewDidLoad() {
  session_ = std::make_unique<GalleryDemoSession>();
  chat_ = Storyboard::main().instantiate(QStringLiteral("ChatViewController"));
  auto* const chat = qobject_cast<ChatViewController*>(chat_.get());
  // A scene of another type stays in chat_ without being shown; the helpers test chat_ only for
  // null.
  if (!chat) return;
  chat->view()->setParent(view());
  chat->view()->setGeometry(view()->rect());
  chat->view()->show();
  chat->resetData(BXCChannelTypeChannel, QString::fromLatin1(GalleryDemoSession::kChannelID));
}

// The states wait for this point because shownLink() takes only labels that are visible.
void ChatGalleryViewController::viewDidAppear() {
  ViewController::viewDidAppear();
  if (page_ == Page::MentionPopup) typeMention();
  if (page_ == Page::History) scrollToFirstDay();
  if (page_ == Page::QueuedUpload) showQueuedUpload();
  if (page_ == Page::LinkQuestion || page_ == Page::LinkQuestionInWindow) showLinkQuestion();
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

// The first link of the pane in sight, in the screen's coordinates; the
// pane's middle where none shows.
QRect ChatGalleryViewController::shownLink() {
  for (BXKAttributedLabel* const label : view()->findChildren<BXKAttributedLabel*>()) {
    // isVisible() stays true for a label that is merely scrolled out of sight, so the position is
    // tested as well below.
    if (!label->isVisible() || label->hyperlinkCount() == 0) continue;
    const BXKAttributedLabel::LinkInfo& link = label->links().front();
    if (link.rects.empty()) continue;
    const QRect drawn = link.rects.front().toAlignedRect();
    const QRect global(label->mapToGlobal(drawn.topLeft()), drawn.size());
    // The whole rectangle must lie in the page: a link 16 high that starts at y = 730 would end
    // past 740 and is passed over.
    if (view()->rect().contains(QRect(view()->mapFromGlobal(global.topLeft()), global.size()))) {
      return global;
    }
  }
  return QRect(view()->mapToGlobal(view()->rect().center()), QSize(1, 1));
}

// Shown as it opens beside the link: drawn inside the window, or with its
// title drawn in its own box as where no window manager draws it.
void ChatGalleryViewController::showLinkQuestion() {
  // release() leaves the box to its parent, the view; question_ is a QPointer and turns null when
  // the box is deleted.
  question_ = AlertPresenter::question(
                  bxk::linkQuestionText(QUrl(QStringLiteral("https://evil.test/a"))),
                  qtTrId("S_BUTTON_TITLE_OPEN_LINK"), qtTrId("S_BUTTON_TITLE_CANCEL"),
                  AlertPresenter::DefaultButton::Cancel, qtTrId("S_LINK_QUESTION_TITLE"), view())
                  .release();
  const QRect link = shownLink();
  if (page_ == Page::LinkQuestionInWindow) {
    questionInWindow_ = std::make_unique<InWindowDialog>(*question_, *view());
    questionInWindow_->present(link, question_->defaultButton());
    return;
  }
  DrawnWindowTitle::addTo(*question_);
  // Makes the box a child widget instead of a window. Qt hides a widget when its flags change this
  // way, so show() has to come after.
  question_->setWindowFlags(Qt::Widget);
  // As a window's, its background.
  question_->setAutoFillBackground(true);
  question_->show();
  // shownLink() answers in screen coordinates, but a child widget is moved in its parent's, so the
  // link is mapped back first. The box is already shown, so size() is the size it was laid out
  // with.
  const QRect inView(view()->mapFromGlobal(link.topLeft()), link.size());
  question_->move(bxk::frameBeside(inView, question_->size(), view()->rect()).topLeft());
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
  // A second insertion, so the input sees the "@" and the letter as two separate changes.
  input->insertPlainText(QStringLiteral("a"));
}
