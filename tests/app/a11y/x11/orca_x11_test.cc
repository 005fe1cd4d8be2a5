/*
 * Runs the orca screen reader as a child process beside the app and checks the wording it logs for
 * arriving messages, the mention picker and the files box. The fixture brings up the app's base,
 * then the accessibility bus, then orca, and stops orca before the base. The test notes how many
 * lines have been spoken, acts, and then waits for a line past that mark, so it counts on the log
 * only growing. A wait that times out reports nothing itself; the expectation after it fails and
 * prints what was said.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <iostream>
#include <memory>
#include <string>

#include "app/chat/ChatViewController.h"
#include "app/chat/SelectContactsViewController.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/ViewController/BXKNavigationController.h"
#include "app/kit/Views/BXKTextView.h"
#include "app/shell/MainViewController.h"
#include "cocoa/BXCUser.h"
#include "tests/app/support/accessibility_bus.h"
#include "tests/app/support/demo_walk_fixture.h"
#include "tests/app/support/x_input.h"

// What the screen reader orca says of the app: orca runs on the virtual X
// server's accessibility bus (ctest label xvfb), without speech, and every
// line it would speak is read from its speech log.
namespace brixo::test {
namespace {

// Used to decide whether to skip; the process itself is started through the launcher below.
const QString kOrca = QStringLiteral("/usr/bin/orca");
// The path is fixed at build time, so the source tree must still be there when the test runs.
const QString kLauncher = QStringLiteral(BRIXO_SOURCE_DIR "/tests/app/a11y/x11/orca_speech.py");
// Orca takes seconds to start and to follow events on a loaded machine.
constexpr std::chrono::seconds kSpeechWait{60};

// Orca, speaking to its log only.
class Orca {
 public:
  // True means that the python process has started, not that orca is listening yet. The test
  // learns that from the first line it waits for.
  bool start() {
    if (!dir_.isValid()) return false;
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    // The log path passed here is the one spoken() reads. Preferences and debug output stay in the
    // temporary directory, so settings from the user's own orca play no part.
    process_.start(QStringLiteral("/usr/bin/python3"),
                   {kLauncher, speechLog(), QStringLiteral("-d"), QStringLiteral("speech"),
                    QStringLiteral("-d"), QStringLiteral("braille"), QStringLiteral("-u"),
                    dir_.filePath(QStringLiteral("prefs")), QStringLiteral("--debug-file"),
                    dir_.filePath(QStringLiteral("debug.out"))});
    return process_.waitForStarted();
  }

  // Asks orca to quit, kills it after ten seconds, and waits again so that the process is gone
  // before the members are destroyed.
  ~Orca() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(10000)) process_.kill();
    process_.waitForFinished();
  }

  // Reads the whole log anew at each call. While there is no log yet the list is empty, so a mark
  // taken then is 0.
  QStringList spoken() const {
    QFile log(speechLog());
    if (!log.open(QIODevice::ReadOnly)) return {};
    QStringList lines;
    for (const QString& line : QString::fromUtf8(log.readAll()).split('\n')) {
      static const QString kPrefix = QStringLiteral("SPEECH OUTPUT: '");
      if (!line.startsWith(kPrefix)) continue;
      // A key's echo ends with the voice it is said in, after the quote.
      const qsizetype voice = line.indexOf(QStringLiteral("' {"), kPrefix.size());
      // Without a voice the text ends at the line's last quote. If the closing quote is not
      // written yet, that is the prefix's own quote at index 15; the length becomes 15 - 16 = -1,
      // and mid() takes the rest of the line.
      const qsizetype end = voice >= 0 ? voice : line.lastIndexOf('\'');
      lines.append(line.mid(kPrefix.size(), end - kPrefix.size()));
    }
    return lines;
  }

  // The lines spoken after the first `from`, once one contains `text`.
  QStringList waitToSay(const QString& text, qsizetype from) const {
    QStringList said;
    WaitFor(
        [&] {
          // Replaced at each try, so after a timeout it still holds everything said since the
          // mark. The text must lie within one spoken line to be found.
          said = spoken().mid(from);
          return std::any_of(said.begin(), said.end(),
                             [&](const QString& line) { return line.contains(text); });
        },
        kSpeechWait);
    return said;
  }

 private:
  QString speechLog() const { return dir_.filePath(QStringLiteral("speech.log")); }

  // Declared before process_ and so destroyed after it: the files orca writes to outlive the
  // process object.
  QTemporaryDir dir_;
  QProcess process_;
};

bool AnyLineContains(const QStringList& lines, const QString& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const QString& line) { return line.contains(text); });
}

// Counts lines, not occurrences: a line that has the text twice counts once.
qsizetype CountContaining(const QStringList& lines, const QString& text) {
  return std::count_if(lines.begin(), lines.end(),
                       [&](const QString& line) { return line.contains(text); });
}

class OrcaTest : public DemoWalkTest {
 protected:
  void SetUp() override {
    DemoWalkTest::SetUp();
    // A fatal failure in the base's SetUp() returns from that function alone, so it has to be
    // looked for here.
    if (HasFatalFailure()) return;
    if (!QFile::exists(kOrca)) GTEST_SKIP() << "no orca";
    // The bus must be up before orca starts. No orca or no bus skips the test, while an orca that
    // is there but does not start fails it.
    if (!StartAccessibilityBus()) GTEST_SKIP() << "no AT-SPI bus or the app's bridge stays off";
    orca_ = std::make_unique<Orca>();
    ASSERT_TRUE(orca_->start());
  }

  void TearDown() override {
    // Null when SetUp() skipped, as TearDown() runs then too; reset() does nothing in that case.
    orca_.reset();
    DemoWalkTest::TearDown();
  }

  std::unique_ptr<Orca> orca_;
};

TEST_F(OrcaTest, SpeaksArrivalsTheMentionPickersRowsAndTheFilesBox) {
  main_ = SignInThroughTheScreens();
  ASSERT_NE(main_, nullptr);
  ClickConversation(QStringLiteral("c1"));
  ASSERT_EQ(Chat().channelID(), QStringLiteral("c1"));
  BXKTextView& input = *Chat().view()->findChild<BXKTextView*>(QStringLiteral("_chatInputView"));
  QWidget& window = *input.window();
  // A widget gets the keyboard focus only while its window is active, so the wait comes before
  // setFocus().
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  input.setFocus();
  // Orca follows the keyboard into the input before anything else is said.
  ASSERT_TRUE(AnyLineContains(orca_->waitToSay(input.accessibleName(), 0), input.accessibleName()))
      << orca_->spoken().join('\n').toStdString();

  // One message, then a burst of three: one notice each.
  qsizetype mark = orca_->spoken().size();
  Deliver(ChannelStanza("orca-1", "c1", "u2", "Deploy is green"));
  QStringList said = orca_->waitToSay(QStringLiteral("Deploy is green"), mark);
  EXPECT_TRUE(AnyLineContains(said, QStringLiteral("notification")))
      << said.join('\n').toStdString();
  mark = orca_->spoken().size();
  // Sent without waiting for speech in between, so that the three can be told as one.
  for (const char* id : {"orca-2", "orca-3", "orca-4"}) {
    Deliver(ChannelStanza(id, "c1", "u3", std::string("Burst ") + id));
  }
  said = orca_->waitToSay(QStringLiteral("Burst orca-4"), mark);
  EXPECT_EQ(CountContaining(said, QStringLiteral("notification")), 1)
      << said.join('\n').toStdString();
  EXPECT_TRUE(AnyLineContains(said, qtTrId("S_ACCESSIBLE_NEW_MESSAGES").arg(3)))
      << said.join('\n').toStdString();

  // The mention picker: each highlighted member is read as it moves.
  mark = orca_->spoken().size();
  Type(QStringLiteral("@"));
  // Two members are needed, since both the first and the second row are read below.
  ASSERT_TRUE(WaitFor([&] {
    SelectContactsViewController* const picker = Chat().contactsViewController();
    return picker && picker->users().size() >= 2 && picker->view()->isVisible();
  }));
  const auto& members = Chat().contactsViewController()->users();
  const QString first = bxk::shownName(members[0]->displayName());
  const QString second = bxk::shownName(members[1]->displayName());
  // No key is pressed for the first row: it has to be announced when the picker opens.
  said = orca_->waitToSay(first, mark);
  EXPECT_TRUE(AnyLineContains(said, first)) << said.join('\n').toStdString();
  mark = orca_->spoken().size();
  Keys({QStringLiteral("Down")});
  said = orca_->waitToSay(second, mark);
  EXPECT_TRUE(AnyLineContains(said, second)) << said.join('\n').toStdString();
  Keys({QStringLiteral("Escape")});
  // The picker must be gone before the typed @ is cleared from the input.
  ASSERT_TRUE(WaitFor([&] { return Chat().contactsViewController() == nullptr; }));
  input.clear();

  // The files box, opened from the keyboard, is named as it opens.
  auto* const box = Chat().view()->findChild<QPushButton*>(QStringLiteral("_boxButton"));
  // The focus is set by code but with Tab's reason, as if the keyboard had moved it; space then
  // presses the button.
  box->setFocus(Qt::TabFocusReason);
  mark = orca_->spoken().size();
  Keys({QStringLiteral("space")});
  ASSERT_TRUE(WaitFor([&] {
    return Chat().childNavigationController() &&
           Chat().childNavigationController()->topViewController();
  }));
  const QString title =
      Chat().childNavigationController()->topViewController()->view()->windowTitle();
  // Every line contains the empty string, so an empty title would let the wait below succeed on
  // any speech.
  ASSERT_FALSE(title.isEmpty());
  said = orca_->waitToSay(title, mark);
  EXPECT_TRUE(AnyLineContains(said, title + QStringLiteral(" dialog")))
      << said.join('\n').toStdString();
  EXPECT_TRUE(SignOut());
  // Printed on success too, so the full wording can be read in the test's output.
  std::cout << "orca said:\n" << orca_->spoken().join('\n').toStdString() << std::endl;
}

}  // namespace
}  // namespace brixo::test
