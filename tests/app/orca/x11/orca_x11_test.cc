#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "app/chat/BXKChatData.h"
#include "app/chat/ChatViewController.h"
#include "app/chat/EmojiPageView.h"
#include "app/chat/SelectContactsViewController.h"
#include "app/chat/UploadFileChooser.h"
#include "app/files/BoxDefaultCellView.h"
#include "app/files/BoxViewController.h"
#include "app/kit/Additions/StringAddition.h"
#include "app/kit/ViewController/BXKNavigationController.h"
#include "app/kit/Views/BXKAnnouncementView.h"
#include "app/kit/Views/BXKTableRowView.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/Views/BXKTextView.h"
#include "app/sessions/SessionItem.h"
#include "app/sessions/SessionViewController.h"
#include "app/shell/MainViewController.h"
#include "cocoa/BXCEntity.h"
#include "cocoa/BXCUser.h"
#include "cocoa/Chat/BXCMessage.h"
#include "core/utils/json.h"
#include "support/time_scale.h"
#include "tests/app/support/accessibility_bus.h"
#include "tests/app/support/keyboard_sign_in_fixture.h"
#include "tests/app/support/shown_menu.h"
#include "tests/app/support/url_sink.h"
#include "tests/app/support/x_input.h"

// What the screen reader orca says of the app: orca runs on the virtual X
// server's accessibility bus (ctest label xvfb), without speech, and every
// line it would speak is read from its speech log.
namespace brixo::test {
namespace {

const QString kOrca = QStringLiteral("/usr/bin/orca");
const QString kLauncher = QStringLiteral(BRIXO_SOURCE_DIR "/tests/app/orca/x11/orca_speech.py");
// Orca takes seconds to start and to follow events on a loaded machine.
constexpr std::chrono::seconds kSpeechWait{60};
// The main window's first conversation shows hundreds of controls at once,
// and orca reads the news of each before it speaks again: a minute and more.
constexpr std::chrono::seconds kCatchUpWait{kSpeechWait * 4};

// Orca, speaking to its log only.
class Orca {
 public:
  bool start() {
    if (!dir_.isValid()) return false;
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start(QStringLiteral("/usr/bin/python3"),
                   {kLauncher, speechLog(), QStringLiteral("-d"), QStringLiteral("speech"),
                    QStringLiteral("-d"), QStringLiteral("braille"), QStringLiteral("-u"),
                    dir_.filePath(QStringLiteral("prefs"))});
    return process_.waitForStarted();
  }

  ~Orca() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(10000)) process_.kill();
    process_.waitForFinished();
  }

  // What orca has said so far, line by line.
  const QStringList& spoken() {
    readLog();
    return spoken_;
  }

  // The lines spoken after the first `from`, once one contains `text`.
  QStringList waitToSay(const QString& text, qsizetype from,
                        std::chrono::milliseconds wait = kSpeechWait) {
    QStringList said;
    waitWhileWorking(
        [&] {
          said = spoken().mid(from);
          return std::any_of(said.begin(), said.end(),
                             [&](const QString& line) { return line.contains(text); });
        },
        wait);
    return said;
  }

 private:
  // Runs the GUI loop until `done` holds or orca has been idle for `wait`
  // (times the test time scale): while it still works through the app's
  // events, what it is waited for may be among them. A loaded machine kept it
  // busy for minutes after the main window first showed.
  void waitWhileWorking(const std::function<bool()>& done, std::chrono::milliseconds wait) {
    using Clock = std::chrono::steady_clock;
    qsizetype handled = handled_;
    Clock::time_point lastEvent = Clock::now();
    WaitFor(
        [&] {
          if (done()) return true;
          readLog();
          if (handled_ != handled) {
            handled = handled_;
            lastEvent = Clock::now();
          }
          return Clock::now() - lastEvent > Scaled(wait);
        },
        kCatchUpWait + wait);
  }

  // Takes in the whole lines orca added to its log since the last look.
  void readLog() {
    QFile log(speechLog());
    if (!log.open(QIODevice::ReadOnly) || !log.seek(read_)) return;
    const QByteArray added = log.readAll();
    const qsizetype whole = added.lastIndexOf('\n') + 1;
    read_ += whole;
    for (const QByteArray& line : added.left(whole).split('\n')) take(QString::fromUtf8(line));
  }

  void take(const QString& line) {
    static const QString kPrefix = QStringLiteral("SPEECH OUTPUT: '");
    if (line == QStringLiteral("EVENT HANDLED")) {
      ++handled_;
      return;
    }
    if (!line.startsWith(kPrefix)) return;
    // A key's echo ends with the voice it is said in, after the quote.
    const qsizetype voice = line.indexOf(QStringLiteral("' {"), kPrefix.size());
    const qsizetype end = voice >= 0 ? voice : line.lastIndexOf('\'');
    spoken_.append(line.mid(kPrefix.size(), end - kPrefix.size()));
  }

  QString speechLog() const { return dir_.filePath(QStringLiteral("speech.log")); }

  QTemporaryDir dir_;
  QProcess process_;
  qint64 read_ = 0;
  QStringList spoken_;
  // The events orca has worked through.
  qsizetype handled_ = 0;
};

bool AnyLineContains(const QStringList& lines, const QString& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const QString& line) { return line.contains(text); });
}

qsizetype CountContaining(const QStringList& lines, const QString& text) {
  return std::count_if(lines.begin(), lines.end(),
                       [&](const QString& line) { return line.contains(text); });
}

class OrcaTest : public KeyboardSignInTest {
 protected:
  void SetUp() override {
    KeyboardSignInTest::SetUp();
    if (HasFatalFailure()) return;
    if (!QFile::exists(kOrca)) GTEST_SKIP() << "no orca";
    if (!StartAccessibilityBus()) GTEST_SKIP() << "no AT-SPI bus or the app's bridge stays off";
    orca_ = std::make_unique<Orca>();
    ASSERT_TRUE(orca_->start());
  }

  void TearDown() override {
    orca_.reset();
    KeyboardSignInTest::TearDown();
  }

  // Orca follows a new window late and may miss a focus given before it
  // has caught up: the keyboard is put back on the focused field, a few
  // times within `wait`, until orca has read it after the field before.
  void WaitForOrcaToReadTheFocus(std::chrono::milliseconds wait = kSpeechWait) {
    QWidget* const field = QApplication::focusWidget();
    ASSERT_NE(field, nullptr);
    const QString name = field->accessibleName();
    const qsizetype mark = fieldRead_;
    constexpr int kAttempts = 6;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      if (AnyLineContains(orca_->waitToSay(name, mark, wait / kAttempts), name)) {
        fieldRead_ = orca_->spoken().size();
        return;
      }
      field->clearFocus();
      field->setFocus(Qt::TabFocusReason);
    }
    FAIL() << "orca never read " << name.toStdString() << "\n"
           << orca_->spoken().join('\n').toStdString();
  }

  BXKTextView& Input() const {
    return *Chat().view()->findChild<BXKTextView*>(QStringLiteral("_chatInputView"));
  }

  // Opens #general and puts the keyboard in its input, once orca read it.
  void OpenGeneralAndReadTheInput() {
    ClickConversation(QStringLiteral("c1"));
    ASSERT_EQ(Chat().channelID(), QStringLiteral("c1"));
    QWidget& window = *Input().window();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Input().setFocus();
    // Orca follows the keyboard into the input before anything else is said.
    ASSERT_NO_FATAL_FAILURE(WaitForOrcaToReadTheFocus(kCatchUpWait));
    // The pane announced the conversation once, as the list first showed it
    // on the way in; orca may read that out only after the focus, and the
    // typing that follows must not hear it.
    const BXKAnnouncementView& opened = *Chat().conversationAnnouncement();
    ASSERT_EQ(opened.announcements(), 1);
    const QString announced = QStringLiteral("notification ") + opened.accessibleName();
    ASSERT_TRUE(AnyLineContains(orca_->waitToSay(announced, 0), announced))
        << orca_->spoken().join('\n').toStdString();
  }

  std::unique_ptr<Orca> orca_;
  // How many lines orca had said once it read the last focused field.
  qsizetype fieldRead_ = 0;
};

TEST_F(OrcaTest, SpeaksTheWayInASentMessageArrivalsThePickersRowsAndTheFilesBox) {
  // The way in from the keyboard: each field is named as it takes the keys.
  ASSERT_NE(SignInFromTheKeyboard([this] { WaitForOrcaToReadTheFocus(); }), nullptr);
  const QStringList wayIn = orca_->spoken();
  const qsizetype passwordRead = fieldRead_;
  for (const char* field :
       {"S_LOGIN_DOMAIN_PLACEHOLDER", "S_LOGIN_USERNAME_PLACEHOLDER", "S_LOGIN_PASSWORD"}) {
    EXPECT_TRUE(AnyLineContains(wayIn, qtTrId(field))) << field << "\n"
                                                       << wayIn.join('\n').toStdString();
  }
  const QString password = QString::fromStdString(json::Text(Credentials(), "password"));

  ASSERT_NO_FATAL_FAILURE(OpenGeneralAndReadTheInput());
  BXKTextView& input = Input();
  // Nothing of the password was read out: none of its letters on a line of
  // its own after orca read the password field.
  const QStringList afterPassword = orca_->spoken().mid(passwordRead);
  for (const QString& line :
       afterPassword.mid(0, afterPassword.indexOf(QStringLiteral("Message text.")))) {
    EXPECT_FALSE(line.trimmed().size() == 1 && password.contains(line.trimmed()))
        << afterPassword.join('\n').toStdString();
  }

  // A message typed and sent: orca echoes the keys, and the user's own
  // message is no arrival to announce.
  qsizetype mark = orca_->spoken().size();
  Type(QStringLiteral("Hello orca"));
  Keys({QStringLiteral("Return")});
  ASSERT_TRUE(WaitFor([&] {
    const auto sent = SentGroupchats();
    return !sent.empty() &&
           json::Text(sent.back(), "xml").find("<body>Hello orca</body>") != std::string::npos;
  }));

  // One message, then a burst of three: one announcement each.
  Deliver(ChannelStanza("orca-1", "c1", "u2", "Deploy is green"));
  QStringList said = orca_->waitToSay(QStringLiteral("Deploy is green"), mark);
  EXPECT_EQ(CountContaining(said, QStringLiteral("notification")), 1)
      << said.join('\n').toStdString();
  EXPECT_FALSE(AnyLineContains(said, QStringLiteral("Hello orca")))
      << said.join('\n').toStdString();
  mark = orca_->spoken().size();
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
  ASSERT_TRUE(WaitFor([&] {
    SelectContactsViewController* const picker = Chat().contactsViewController();
    return picker && picker->users().size() >= 2 && picker->view()->isVisible();
  }));
  const auto& members = Chat().contactsViewController()->users();
  const QString first = bxk::shownName(members[0]->displayName());
  const QString second = bxk::shownName(members[1]->displayName());
  said = orca_->waitToSay(first, mark);
  EXPECT_TRUE(AnyLineContains(said, first)) << said.join('\n').toStdString();
  mark = orca_->spoken().size();
  Keys({QStringLiteral("Down")});
  said = orca_->waitToSay(second, mark);
  EXPECT_TRUE(AnyLineContains(said, second)) << said.join('\n').toStdString();
  Keys({QStringLiteral("Escape")});
  ASSERT_TRUE(WaitFor([&] { return Chat().contactsViewController() == nullptr; }));
  input.clear();

  // The files box, opened from the keyboard, is named as it opens.
  auto* const box = Chat().view()->findChild<QPushButton*>(QStringLiteral("_boxButton"));
  box->setFocus(Qt::TabFocusReason);
  mark = orca_->spoken().size();
  Keys({QStringLiteral("space")});
  ASSERT_TRUE(WaitFor([&] {
    return Chat().childNavigationController() &&
           Chat().childNavigationController()->topViewController();
  }));
  const QString title =
      Chat().childNavigationController()->topViewController()->view()->windowTitle();
  ASSERT_FALSE(title.isEmpty());
  said = orca_->waitToSay(title, mark);
  EXPECT_TRUE(AnyLineContains(said, title + QStringLiteral(" dialog")))
      << said.join('\n').toStdString();
  EXPECT_FALSE(orca_->spoken().contains(QStringLiteral("notification.")))
      << "an empty announcement was read";
  EXPECT_TRUE(SignOut());
  std::cout << "orca said:\n" << orca_->spoken().join('\n').toStdString() << std::endl;
}

// What a screen reader reads of `list`'s current row.
QString RowRead(BXKTableView& list) {
  BXKTableRowView* const current = list.rowViewAtRow(list.currentRow(), false);
  EXPECT_NE(current, nullptr);
  return current ? QAccessible::queryAccessibleInterface(current)->text(QAccessible::Name)
                 : QString();
}

// From the keyboard alone: the message list, the files box's list, a
// file's detail (with its file), the emoji picker, a menu, the conversation
// list and a conversation each say their name or current row as they open
// or the keyboard enters them, and a message's link is heard and followed.
TEST_F(OrcaTest, SpeaksPanelsMenusListsAndConversationsAsTheyOpenAndFollowsALink) {
  ASSERT_NE(SignInFromTheKeyboard(), nullptr);
  ASSERT_NO_FATAL_FAILURE(OpenGeneralAndReadTheInput());
  BXKTextView& input = Input();
  QWidget& window = *input.window();
  const auto expectSaid = [this](const QString& text, qsizetype mark) {
    const QStringList said = orca_->waitToSay(text, mark);
    EXPECT_TRUE(AnyLineContains(said, text)) << text.toStdString() << " not in:\n"
                                             << said.join('\n').toStdString();
  };

  // A link arrives, heard as a notice; the keyboard goes into the messages,
  // which read the message, and onto its link.
  qsizetype mark = orca_->spoken().size();
  Deliver(ChannelStanza("orca-link", "c1", "u2", "Read [https://brixo.test/notes|the notes] now"));
  ASSERT_TRUE(WaitFor([&] {
    return !Chat().chatDatas().empty() && Chat().chatDatas().back()->message() &&
           Chat().chatDatas().back()->message()->messageID() == "orca-link";
  }));
  expectSaid(QStringLiteral("notification"), mark);
  BXKTableView& messages = *Chat().chatTableView();
  mark = orca_->spoken().size();
  ASSERT_TRUE(PressUntil(QStringLiteral("shift+Tab"), [&] { return messages.hasFocus(); }));
  expectSaid(RowRead(messages), mark);
  mark = orca_->spoken().size();
  Keys({QStringLiteral("Tab")});
  expectSaid(QStringLiteral("the notes link"), mark);
  {
    const UrlSink sink;
    Keys({QStringLiteral("Return")});
    EXPECT_TRUE(WaitFor([&] { return !sink.opened.empty(); }));
    EXPECT_EQ(sink.opened.empty() ? QUrl() : sink.opened.front(),
              QUrl(QStringLiteral("https://brixo.test/notes")));
  }

  // The files box's list entered by Tab reads its row; Return opens the
  // file's detail, which is named.
  window.findChild<QPushButton*>(QStringLiteral("_boxButton"))->setFocus(Qt::TabFocusReason);
  const qsizetype boxMark = orca_->spoken().size();
  Keys({QStringLiteral("Return")});
  ASSERT_TRUE(WaitFor([&] { return PanelSettled(); }));
  auto* const box =
      qobject_cast<BoxViewController*>(Chat().childNavigationController()->topViewController());
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(WaitFor([&] { return !box->entities().empty(); }));
  mark = orca_->spoken().size();
  ASSERT_TRUE(PressUntil(QStringLiteral("Tab"), [&] { return box->tableView()->hasFocus(); }));
  const QString file = bxk::shownName(box->entities().front()->name());
  expectSaid(file, mark);
  // The panel opened without its files' dates read as loose texts.
  const auto* const firstFile =
      dynamic_cast<BoxDefaultCellView*>(box->tableView()->rowViewAtRow(0, false));
  ASSERT_NE(firstFile, nullptr);
  const QStringList opened = orca_->spoken().mid(boxMark);
  EXPECT_FALSE(AnyLineContains(opened, QStringLiteral("dialog ") + firstFile->dateLabel()->text()))
      << opened.join('\n').toStdString();
  mark = orca_->spoken().size();
  Keys({QStringLiteral("Return")});
  expectSaid(qtTrId("S_BOX_TITLE_FILE_DETAIL") + QStringLiteral(" dialog ") + file, mark);
  Keys({QStringLiteral("Escape")});
  ASSERT_TRUE(WaitFor([&] { return Chat().childNavigationController() == nullptr; }));

  // The emoji picker and the presence menu are named as they open; an
  // emoji picked into the input is read as the emoji, not as half of it.
  input.setFocus();
  input.clear();
  mark = orca_->spoken().size();
  Keys({QStringLiteral("ctrl+period")});
  expectSaid(qtTrId("S_TOOLTIP_EMOJI"), mark);
  ASSERT_TRUE(WaitFor([] {
    QWidget* const focus = QApplication::focusWidget();
    return focus && qobject_cast<EmojiPageView*>(focus->parentWidget());
  }));
  const QString emoji = qobject_cast<QAbstractButton*>(QApplication::focusWidget())->text();
  ASSERT_GT(emoji.size(), 1) << "the first emoji lies outside the first plane";
  mark = orca_->spoken().size();
  Keys({QStringLiteral("Return")});
  ASSERT_TRUE(WaitFor([&] { return input.hasFocus() && input.toPlainText() == emoji; }));
  Keys({QStringLiteral("shift+Left")});
  const QStringList picked = orca_->waitToSay(emoji, mark);
  EXPECT_TRUE(AnyLineContains(picked, emoji)) << picked.join('\n').toStdString();
  for (const QString& line : picked) {
    EXPECT_NE(line.trimmed(), QStringLiteral("?")) << picked.join('\n').toStdString();
    EXPECT_FALSE(line.contains(QChar::ReplacementCharacter)) << line.toStdString();
  }
  input.clear();
  window.findChild<QPushButton*>(QStringLiteral("_userStatusButton"))->setFocus(Qt::TabFocusReason);
  mark = orca_->spoken().size();
  Keys({QStringLiteral("Return")});
  expectSaid(qtTrId("S_STATUS_ONLINE"), mark);
  Keys({QStringLiteral("Escape")});
  ASSERT_TRUE(WaitFor([] { return ShownMenu() == nullptr; }));

  // The conversation list entered by Tab reads its row; a conversation
  // opened from it says its name.
  input.setFocus();
  BXKTableView& list = List().sessionOutlineView();
  mark = orca_->spoken().size();
  ASSERT_TRUE(PressUntil(QStringLiteral("shift+Tab"), [&] { return list.hasFocus(); }));
  const QString row = RowRead(list);
  expectSaid(row.left(row.indexOf(',')), mark);
  const int random = List().sessionItem().rowForChannelID(QStringLiteral("c2"));
  ASSERT_TRUE(PressUntil(QStringLiteral("Down"), [&] { return list.currentRow() == random; }) ||
              PressUntil(QStringLiteral("Up"), [&] { return list.currentRow() == random; }));
  mark = orca_->spoken().size();
  Keys({QStringLiteral("Return")});
  ASSERT_TRUE(WaitFor([&] { return Chat().channelID() == QStringLiteral("c2"); }));
  expectSaid(QStringLiteral("random"), mark);
  EXPECT_TRUE(SignOut());
  std::cout << "orca said:\n" << orca_->spoken().join('\n').toStdString() << std::endl;
}

// The upload sheet, the Add and Status menus, a chosen presence, the
// message input's menu and the member panel of the channel with a member
// named in markup, as orca says them; every line it said is printed.
TEST_F(OrcaTest, SpeaksTheUploadSheetTheMenusAPresenceAndTheMemberPanel) {
  ASSERT_NE(SignInFromTheKeyboard(), nullptr);
  ClickConversation(QStringLiteral("c1"));
  QWidget& window = *Input().window();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  Input().setFocus();
  ASSERT_NO_FATAL_FAILURE(WaitForOrcaToReadTheFocus(kCatchUpWait));
  const auto said = [this](const QString& text, qsizetype mark) {
    const QStringList lines = orca_->waitToSay(text, mark);
    EXPECT_TRUE(AnyLineContains(lines, text)) << text.toStdString() << " not in:\n"
                                              << lines.join('\n').toStdString();
    std::cout << "orca on " << text.toStdString() << ":\n"
              << lines.join('\n').toStdString() << std::endl;
    return lines;
  };
  const auto press = [&window](const char* name, const char* key) {
    window.findChild<QWidget*>(QString::fromLatin1(name))->setFocus(Qt::TabFocusReason);
    Keys({QString::fromLatin1(key)});
  };

  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("upload-me.txt"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("upload me");
  file.close();
  UploadFileChooser::setChooser(
      [&](QWidget*, UploadFileChooser::Chosen chosen) { chosen(path, folder.path()); });
  qsizetype mark = orca_->spoken().size();
  press("_uploadButton", "Return");
  said(qtTrId("S_UPLOAD_FILE_NAME_LABEL"), mark);
  // The name is read whole, its last character too.
  said(QStringLiteral("upload-me.txt"), mark);
  Keys({QStringLiteral("Escape")});
  UploadFileChooser::setChooser({});
  ASSERT_TRUE(WaitFor([&] { return window.isActiveWindow(); }));

  mark = orca_->spoken().size();
  press("_menuAddButton", "Return");
  said(qtTrId("S_SESSION_ADD_CHAT_MENU_TITLE"), mark);
  Keys({QStringLiteral("Escape")});
  ASSERT_TRUE(WaitFor([] { return ShownMenu() == nullptr; }));

  mark = orca_->spoken().size();
  press("_userStatusButton", "Return");
  said(qtTrId("S_STATUS_ONLINE"), mark);
  // Each entry walked to is read as it is reached.
  mark = orca_->spoken().size();
  Keys({QStringLiteral("Down")});
  said(qtTrId("S_STATUS_AWAY"), mark);
  mark = orca_->spoken().size();
  Keys({QStringLiteral("Return")});
  said(QStringLiteral("notification ") + qtTrId("S_STATUS_AWAY"), mark);

  // The message input's menu, asked for by the Menu key, the same.
  QApplication::clipboard()->setText(QStringLiteral("from the clipboard"));
  Input().setPlainText(QStringLiteral("a draft"));
  Input().setFocus();
  ASSERT_TRUE(WaitFor([this] { return Input().hasFocus(); }));
  mark = orca_->spoken().size();
  Keys({QStringLiteral("Menu")});
  said(QStringLiteral("Paste"), mark);
  mark = orca_->spoken().size();
  Keys({QStringLiteral("Down")});
  said(QStringLiteral("Select All"), mark);
  Keys({QStringLiteral("Escape")});
  ASSERT_TRUE(WaitFor([this] { return ShownMenu() == nullptr && Input().hasFocus(); }));
  Input().clear();

  ClickConversation(QStringLiteral("h1"));
  ASSERT_TRUE(WaitFor([&] { return Chat().channelID() == QStringLiteral("h1"); }));
  mark = orca_->spoken().size();
  press("_membersButton", "Return");
  ASSERT_TRUE(WaitFor([&] { return PanelSettled(); }));
  // The panel opens as its name, then its first control: its rows' labels,
  // the markup of a member's name among them, are no loose texts of it.
  const QStringList panel = said(QStringLiteral("push button"), mark);
  const QStringList opened =
      panel.filter(qtTrId("S_CHANNEL_MEMBERS_LABEL") + QStringLiteral(" dialog"));
  EXPECT_FALSE(opened.isEmpty()) << panel.join('\n').toStdString();
  for (const QString& rowText : {qtTrId("S_CHANNEL_ADD_MEMBER"), QStringLiteral("Mallory")}) {
    EXPECT_FALSE(AnyLineContains(opened, rowText)) << opened.join('\n').toStdString();
  }
  EXPECT_TRUE(SignOut());
}

}  // namespace
}  // namespace brixo::test
