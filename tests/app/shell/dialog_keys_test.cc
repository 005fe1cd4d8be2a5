/*
 * Sends key events to scenes shown in windows and counts the clicks they cause on named buttons. A
 * table pairs each scene with its default button, or with none. A scene is shown once for Escape
 * and, if it has a default button, a second time for Return.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <memory>

#include "app/kit/ViewController/WindowController.h"
#include "tests/app/support/app_test.h"
#include "tests/app/support/url_sink.h"

// The keyboard in the app's secondary windows: Return presses the default
// button, Escape the cancel button, which closes the window.
namespace brixo::test {
namespace {

class DialogKeysTest : public AppTest {};

TEST_F(DialogKeysTest, ReturnPressesTheDefaultButtonAndEscapeCancels) {
  const UrlSink sink;  // the new version's download page stays here
  const struct {
    const char* scene;
    const char* defaultButton;  // none: the screen has no default button
  } screens[] = {
      {"NewChannelViewController", "_createButton"},
      {"UploadFileImageGalleryViewController", "_uplaodButton"},
      {"CheckVersionViewController", "_downloadButton"},
      {"ChannelSettingViewController", nullptr},
      {"ChannelAddMemberViewController", nullptr},
  };
  for (const auto& screen : screens) {
    const QString scene = QString::fromLatin1(screen.scene);
    std::shared_ptr<WindowController> window = ShowScene(scene);
    ASSERT_TRUE(window) << screen.scene;
    QWidget* const shown = window->window();
    auto* const cancel = shown->findChild<QAbstractButton*>(QStringLiteral("_cancelButton"));
    ASSERT_NE(cancel, nullptr) << screen.scene;
    // Spies on the button and not just the window: a window that closes without pressing its
    // cancel button fails the count.
    QSignalSpy cancelled(cancel, &QAbstractButton::clicked);
    QTest::keyClick(shown, Qt::Key_Escape);
    EXPECT_EQ(cancelled.size(), 1) << screen.scene;
    // The window may close after the key event has returned, and its widget may be deleted then.
    // The QPointer turns null in that case, so the wait does not touch a dead widget.
    EXPECT_TRUE(WaitFor([shown = QPointer<QWidget>(shown)] {
      return !shown || !shown->isVisible();
    })) << screen.scene
        << ": Escape leaves the window open";

    if (!screen.defaultButton) continue;
    // Escape has closed the first window, so Return needs a fresh one. The pointers shown and
    // cancel belong to the old window and must not be used from here on.
    window = ShowScene(scene);
    ASSERT_TRUE(window) << screen.scene;
    auto* const pressed =
        window->window()->findChild<QAbstractButton*>(QString::fromLatin1(screen.defaultButton));
    ASSERT_NE(pressed, nullptr) << screen.scene;
    QSignalSpy defaulted(pressed, &QAbstractButton::clicked);
    QTest::keyClick(window->window(), Qt::Key_Return);
    EXPECT_EQ(defaulted.size(), 1) << screen.scene;
    // Nothing above waits for Return to close its window, so it is closed here and pending events
    // run before the next scene is shown.
    WindowController::closeAll();
    DrainEvents();
  }
}

}  // namespace
}  // namespace brixo::test
