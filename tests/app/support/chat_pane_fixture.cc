/*
 * Opens the chat view on top of a signed-in session and drives its emoji button.
 */
#include "tests/app/support/chat_pane_fixture.h"

#include <QPushButton>
#include <QTest>

#include "app/chat/EmojiViewController.h"
#include "app/kit/ViewController/Storyboard.h"

namespace brixo::test {

void ChatPaneTest::SetUp() {
  AppSessionTest::SetUp();
  // A fatal assertion only leaves the function it is in, so the base's failure has to be checked
  // here.
  if (HasFatalFailure()) return;
  ASSERT_NE(SignIn(), nullptr);
}

void ChatPaneTest::TearDown() {
  // The view goes first, while the session it was opened on still stands.
  chat_.reset();
  AppSessionTest::TearDown();
}

void ChatPaneTest::ShowChannel(const QString& channelID) {
  chat_ = std::make_unique<ChatViewController>();
  chat_->setStoryboard(&Storyboard::main());
  chat_->view()->resize(700, 560);
  chat_->view()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(chat_->view()));
  chat_->resetData(BXCChannelTypeChannel, channelID);
}

EmojiViewController* ChatPaneTest::OpenEmojiPicker() {
  QTest::mouseClick(chat_->view()->findChild<QPushButton*>(QStringLiteral("_emojiButton")),
                    Qt::LeftButton);
  if (app().segues().empty()) return nullptr;
  // Takes the newest segue whatever its identifier; another kind of controller casts to null.
  return dynamic_cast<EmojiViewController*>(app().segues().back().destination);
}

}  // namespace brixo::test
