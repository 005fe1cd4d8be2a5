#ifndef BRIXO_TESTS_APP_SUPPORT_CHAT_PANE_FIXTURE_H_
#define BRIXO_TESTS_APP_SUPPORT_CHAT_PANE_FIXTURE_H_

#include <QString>
#include <memory>

#include "app/chat/ChatViewController.h"
#include "tests/app/support/app_session_fixture.h"

class EmojiViewController;

namespace brixo::test {

// Signed in as u1, for tests of the conversation pane: the chat view of the
// main storyboard, shown at a main window's size once the test filled the
// caches it opens on.
class ChatPaneTest : public AppSessionTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes chat_, shows it and opens the channel `channelID` in it.
  void ShowChannel(const QString& channelID);
  // Clicks the pane's emoji button: the picker it opened, or null.
  EmojiViewController* OpenEmojiPicker();

  std::unique_ptr<ChatViewController> chat_;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_CHAT_PANE_FIXTURE_H_
