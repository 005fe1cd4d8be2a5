#include "app/gallery/ChatGalleryViewController.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include "app/chat/ChatViewController.h"
#include "app/gallery/GalleryDemoSession.h"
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
