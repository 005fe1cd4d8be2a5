#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/channels/ChannelMembersViewController.h"
#include "app/channels/ConversationFormViewController.h"
#include "app/channels/JoinListViewController.h"
#include "app/chat/ChatViewController.h"
#include "app/chat/EmojiPageView.h"
#include "app/chat/EmojiViewController.h"
#include "app/chat/UploadFileChooser.h"
#include "app/files/BoxViewController.h"
#include "app/files/FileDetailViewController.h"
#include "app/kit/CoveredControls.h"
#include "app/kit/ViewController/BXKNavigationController.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/Views/BXKTextView.h"
#include "app/kit/WindowManagerCheck.h"
#include "app/sessions/SessionItem.h"
#include "app/sessions/SessionViewController.h"
#include "app/shell/MainViewController.h"
#include "core/utils/json.h"
#include "tests/app/support/drawn_title.h"
#include "tests/app/support/focus_return.h"
#include "tests/app/support/keyboard_sign_in_fixture.h"
#include "tests/app/support/reading_place.h"
#include "tests/app/support/shown_menu.h"
#include "tests/app/support/tab_walk.h"
#include "tests/app/support/x_input.h"

// The app from the sign-in to a message, an emoji and the side panels with
// the keyboard alone: real key presses through a virtual X server (ctest
// label xvfb), with a window manager and without one.
namespace brixo::test {
namespace {

// Pixels of the window's picture in `widget`'s place, as the X server has them.
QImage OnScreen(const QWidget& widget) {
  const QPoint at = widget.mapTo(widget.window(), QPoint(0, 0));
  return widget.screen()
      ->grabWindow(widget.window()->winId(), at.x(), at.y(), widget.width(), widget.height())
      .toImage();
}

bool Shows(const QImage& image, const QColor& colour) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) == colour) return true;
    }
  }
  return false;
}

// The focused control shows the keyboard's frame on the screen. With
// BRIXO_TEST_SHOTS set to a folder, the window's picture goes there as NAME.png.
bool ShowsFocus(const QWidget& widget, const QString& name) {
  const QColor highlight = widget.palette().color(QPalette::Active, QPalette::Highlight);
  const bool shown = WaitFor([&] { return Shows(OnScreen(widget), highlight); });
  const QString shots = qEnvironmentVariable("BRIXO_TEST_SHOTS");
  if (!shots.isEmpty()) {
    widget.screen()->grabWindow(widget.window()->winId()).save(shots + "/" + name + ".png");
  }
  return shown;
}

// Presses a key on the X server, as xdotool names it.
bool PressOnTheXServer(const QString& key) {
  Keys({key});
  return true;
}

class KeyboardWalkTest : public KeyboardSignInTest {
 protected:
  // Return on the focused header button opens the side panel `Screen`, which
  // takes the keyboard; Escape closes it and gives the keyboard back to the
  // button.
  template <typename Screen>
  bool OpenAndCloseFromTheKeyboard() {
    const QString opener = FocusName();
    Keys({"Return"});
    const bool opened = WaitFor([&] {
      BXKNavigationController* const panel = Chat().childNavigationController();
      QWidget* const focus = QApplication::focusWidget();
      return panel && qobject_cast<Screen*>(panel->topViewController()) && focus &&
             panel->view()->isAncestorOf(focus);
    });
    if (!opened) return false;
    Keys({"Escape"});
    return WaitFor([&] { return Chat().childNavigationController() == nullptr; }) &&
           FocusReaches(opener);
  }

  // Signs in and makes the main window the X server's focus.
  bool SignInWithTheWindowActive() {
    if (!SignInThroughTheScreens()) return false;
    QWidget* const window = Chat().view()->window();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
  }

  // Signs in as SignInWithTheWindowActive does and opens the channel "c1".
  bool SignInToTheFirstChannel() {
    if (!SignInWithTheWindowActive()) return false;
    ClickConversation(QStringLiteral("c1"));
    return WaitFor([&] { return Chat().channelID() == QStringLiteral("c1"); });
  }

  // Presses Tab until the keyboard is back where it started, asserting that
  // each control it stops on is drawn whole; `each` sees every stop.
  void TabAroundTheWindow(const std::function<void(QWidget&)>& each) {
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    KeysTaken keys;
    EXPECT_TRUE(TabAround([&keys] { return keys.Press(QStringLiteral("Tab")); }, each))
        << "Tab did not come round, or the app missed one";
  }

  // Return on `button` opens what Space opens: `opened` tells, `close`
  // puts things back.
  void ReturnAsSpace(const std::function<QWidget*()>& button, const std::function<bool()>& opened,
                     const std::function<void()>& close) {
    for (const QString& key : {QStringLiteral("Return"), QStringLiteral("space")}) {
      QWidget* const control = button();
      ASSERT_NE(control, nullptr);
      control->window()->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(control->window()));
      control->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(WaitFor([&] { return control->hasFocus(); }));
      Keys({key});
      EXPECT_TRUE(WaitFor(opened)) << key.toStdString() << " on " << Describe(control);
      close();
    }
  }
};

TEST_F(KeyboardWalkTest, FromSignInToAMessageAnEmojiAndThePanels) {
  ASSERT_NE(SignInFromTheKeyboard(), nullptr);

  // Back from the input to the conversation list; Down to #random, Return.
  BXKTableView& list = List().sessionOutlineView();
  Chat().view()->findChild<BXKTextView*>(QStringLiteral("_chatInputView"))->setFocus();
  ASSERT_TRUE(FocusReaches(QStringLiteral("_chatInputView")));
  ASSERT_TRUE(PressUntil(QStringLiteral("shift+Tab"), [&] { return list.hasFocus(); }));
  const int random = List().sessionItem().rowForChannelID(QStringLiteral("c2"));
  ASSERT_TRUE(PressUntil(QStringLiteral("Down"), [&] { return list.currentRow() == random; }) ||
              PressUntil(QStringLiteral("Up"), [&] { return list.currentRow() == random; }));
  EXPECT_NE(SelectedConversation(), QStringLiteral("c2")) << "the arrows only move";
  BXKTableRowView* const randomRow = list.rowViewAtRow(random, false);
  ASSERT_NE(randomRow, nullptr);
  EXPECT_TRUE(ShowsFocus(*randomRow, QStringLiteral("conversation-row")));
  Keys({"Return"});
  ASSERT_TRUE(WaitFor([&] { return Chat().channelID() == QStringLiteral("c2"); }));
  ASSERT_TRUE(FocusReaches(QStringLiteral("_chatInputView")));

  // A message, then an emoji from the picker the shortcut opens.
  BXKTextView& input = *Chat().view()->findChild<BXKTextView*>(QStringLiteral("_chatInputView"));
  Type(QStringLiteral("typed alone"));
  Keys({"Return"});
  ASSERT_TRUE(WaitFor([&] {
    const auto sent = SentGroupchats();
    return !sent.empty() &&
           json::Text(sent.back(), "xml").find("<body>typed alone</body>") != std::string::npos;
  }));
  Keys({"ctrl+period"});
  ASSERT_TRUE(WaitFor([&] {
    const QWidget* const focus = QApplication::focusWidget();
    return focus && qobject_cast<EmojiPageView*>(focus->parentWidget());
  }));
  auto* const page = qobject_cast<EmojiPageView*>(QApplication::focusWidget()->parentWidget());
  Keys({"Right"});
  ASSERT_TRUE(WaitFor([&] { return page->buttons().at(1)->hasFocus(); }));
  const QString emoji = page->buttons().at(1)->text();
  EXPECT_TRUE(ShowsFocus(*page->buttons().at(1), QStringLiteral("emoji")));
  Keys({"Return"});
  ASSERT_TRUE(FocusReaches(QStringLiteral("_chatInputView")));
  EXPECT_EQ(input.toPlainText(), emoji);

  // Tab reaches the picker's categories; Return on one shows it.
  Keys({"ctrl+period"});
  ASSERT_TRUE(WaitFor([&] {
    const QWidget* const focus = QApplication::focusWidget();
    return focus && qobject_cast<EmojiPageView*>(focus->parentWidget());
  }));
  // The categories by name: the first picker, closed, is gone.
  QWidget* const pickerWindow = QApplication::focusWidget()->window();
  const auto segment = [pickerWindow](int index) {
    return pickerWindow->findChild<QAbstractButton*>(QStringLiteral("segment%1").arg(index));
  };
  // The bar is one stop, as a group of radio buttons is; the arrows go along.
  const auto onTheBar = [&segment] {
    for (int index = 0; index < 6; ++index) {
      if (segment(index)->hasFocus()) return true;
    }
    return false;
  };
  ASSERT_TRUE(PressUntil(QStringLiteral("Tab"), onTheBar)) << "Tab never reached the categories";
  QAbstractButton* const places = segment(4);
  ASSERT_NE(places, nullptr);
  ASSERT_TRUE(PressUntil(QStringLiteral("Right"), [&] { return places->hasFocus(); }) ||
              PressUntil(QStringLiteral("Left"), [&] { return places->hasFocus(); }));
  Keys({"Return"});
  EXPECT_TRUE(WaitFor([&] { return places->isChecked(); }));
  Keys({"Escape"});
  ASSERT_TRUE(FocusReaches(QStringLiteral("_chatInputView")));

  // The files box and the members of #random from their header buttons: in
  // with Return, out with Escape.
  ASSERT_TRUE(PressUntil(QStringLiteral("shift+Tab"),
                         [] { return FocusName() == QStringLiteral("_boxButton"); }));
  EXPECT_TRUE(ShowsFocus(*QApplication::focusWidget(), QStringLiteral("header-button")));
  ASSERT_TRUE(OpenAndCloseFromTheKeyboard<BoxViewController>());
  ASSERT_TRUE(PressUntil(QStringLiteral("shift+Tab"),
                         [] { return FocusName() == QStringLiteral("_membersButton"); }));
  ASSERT_TRUE(OpenAndCloseFromTheKeyboard<ChannelMembersViewController>());
  EXPECT_TRUE(SignOut());
}

// A file's detail over the files box of #general: Tab goes round the whole
// window and stops only on what is drawn, never on the box behind the
// detail, and comes into the messages where they show, not at the top.
TEST_F(KeyboardWalkTest, TabStopsOnlyOnWhatIsDrawn) {
  ASSERT_TRUE(SignInToTheFirstChannel());
  QScrollArea& pane = *Chat().view()->findChild<QScrollArea*>(QStringLiteral("_chatScrollView"));
  QScrollBar& messages = *pane.verticalScrollBar();
  ASSERT_TRUE(WaitFor([&] { return messages.maximum() > 0 && messages.value() > 0; }))
      << "#general fills more than its pane and shows its newest messages";

  auto* const boxButton = Chat().view()->findChild<QPushButton*>(QStringLiteral("_boxButton"));
  boxButton->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(FocusReaches(QStringLiteral("_boxButton")));
  Keys({"Return"});
  ASSERT_TRUE(WaitFor([&] { return PanelSettled(); }));
  auto* const box =
      qobject_cast<BoxViewController*>(Chat().childNavigationController()->topViewController());
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->view()->isAncestorOf(QApplication::focusWidget()))
      << "the panel takes the keyboard on its first control";
  ASSERT_TRUE(WaitFor([&] { return !box->entities().empty(); }));
  ASSERT_TRUE(PressUntil(QStringLiteral("Tab"), [&] { return box->tableView()->hasFocus(); }));
  Keys({"Return"});
  ASSERT_TRUE(WaitFor([&] {
    return PanelSettled() && qobject_cast<FileDetailViewController*>(
                                 Chat().childNavigationController()->topViewController());
  }));
  auto* const detail = qobject_cast<FileDetailViewController*>(
      Chat().childNavigationController()->topViewController());
  ASSERT_TRUE(WaitFor([&] { return !box->view()->isVisible(); })) << "the box behind is hidden";
  ASSERT_TRUE(detail->view()->isAncestorOf(QApplication::focusWidget()));

  int scrolled = messages.value();
  bool enteredMessages = false;
  bool reachedComment = false;
  TabAroundTheWindow([&](QWidget& focus) {
    EXPECT_FALSE(box->view()->isAncestorOf(&focus)) << Describe(&focus) << " of the hidden box";
    if (&focus == detail->commentTextField()) reachedComment = true;
    if (&focus != Chat().chatTableView()) {
      scrolled = messages.value();
      return;
    }
    enteredMessages = true;
    EXPECT_EQ(messages.value(), scrolled) << "coming in scrolled the messages";
    BXKTableView& table = *Chat().chatTableView();
    const QRect row = table.rectOfRow(table.currentRow());
    const QRect shown(table.viewport()->mapTo(pane.viewport(), row.topLeft()), row.size());
    EXPECT_TRUE(pane.viewport()->rect().contains(shown))
        << "the keyboard came to row " << table.currentRow() << ", off the screen";
  });
  EXPECT_TRUE(enteredMessages);
  EXPECT_TRUE(reachedComment);

  // Escape from inside the panel: the keyboard goes back to the files button.
  ASSERT_TRUE(PressUntil(QStringLiteral("Tab"), [&] {
    return detail->view()->isAncestorOf(QApplication::focusWidget());
  }));
  Keys({"Escape"});
  EXPECT_TRUE(FocusReaches(QStringLiteral("_boxButton")));
  EXPECT_TRUE(SignOut());
}

// With the files box or the member list open, Tab goes round the window and
// stops on nothing the panel hides, a control shown under it later included,
// but on the messages, half of which show beside it; Escape gives the
// keyboard back to the button that opened it, and what the panel hid takes
// Tab again.
TEST_F(KeyboardWalkTest, NothingUnderASidePanelTakesTheKeyboard) {
  ASSERT_TRUE(SignInToTheFirstChannel());
  QWidget& window = *Chat().view()->window();
  const QStringList hidden = {QStringLiteral("_settingButton"), QStringLiteral("_leaveButton"),
                              QStringLiteral("_emojiButton")};
  for (const QString& opener : {QStringLiteral("_boxButton"), QStringLiteral("_membersButton")}) {
    SCOPED_TRACE(opener.toStdString());
    window.findChild<QPushButton*>(opener)->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(FocusReaches(opener));
    Keys({"Return"});
    ASSERT_TRUE(WaitFor([&] {
      const QWidget* const focus = QApplication::focusWidget();
      return PanelSettled() && focus &&
             Chat().childNavigationController()->view()->isAncestorOf(focus);
    }));
    QWidget& panel = *Chat().childNavigationController()->view();
    for (const QString& name : hidden) {
      const QWidget* const control = window.findChild<QWidget*>(name);
      EXPECT_TRUE(control && CoveredControls::covers(panel, *control))
          << name.toStdString() << " is under the panel in this window";
    }
    // A control shown under the panel once it is open is out of reach too.
    auto late = std::make_unique<QPushButton>(QStringLiteral("Late"), Chat().view());
    late->setGeometry(QRect(panel.geometry().center() - QPoint(40, 12), QSize(80, 24)));
    late->stackUnder(&panel);
    late->show();
    EXPECT_EQ(late->focusPolicy(), Qt::NoFocus) << "a screen reader reads it as focusable";
    int stops = 0;
    bool reachedMessages = false;
    TabAroundTheWindow([&](QWidget& focus) {
      ++stops;
      EXPECT_FALSE(CoveredControls::covers(panel, focus)) << Describe(&focus) << " is hidden";
      EXPECT_NE(&focus, late.get()) << "Tab reached the control shown under the panel";
      if (&focus == Chat().chatTableView()) reachedMessages = true;
    });
    EXPECT_GT(stops, 2);
    EXPECT_TRUE(reachedMessages) << "the messages show beside the panel, Tab passed them by";
    late.reset();
    ASSERT_TRUE(PressUntil(QStringLiteral("Tab"),
                           [&] { return panel.isAncestorOf(QApplication::focusWidget()); }));
    Keys({"Escape"});
    ASSERT_TRUE(FocusReaches(opener));
    ASSERT_TRUE(WaitFor([&] { return Chat().childNavigationController() == nullptr; }));
    QStringList reached;
    TabAroundTheWindow([&](QWidget& focus) { reached.append(focus.objectName()); });
    for (const QString& name : hidden) {
      EXPECT_TRUE(reached.contains(name)) << name.toStdString() << " is back after the panel";
    }
  }
  EXPECT_TRUE(SignOut());
}

// The message list keeps the message the keyboard is on, and where it
// shows, over a Tab round during which older rows went in above it.
TEST_F(KeyboardWalkTest, TheMessageListKeepsItsReadingPlaceOverATabRound) {
  ASSERT_TRUE(SignInToTheFirstChannel());
  ASSERT_TRUE(SignInListingLanded());
  Chat().view()->findChild<BXKTextView*>(QStringLiteral("_chatInputView"))->setFocus();
  ASSERT_TRUE(FocusReaches(QStringLiteral("_chatInputView")));
  KeysTaken keys;
  ExpectTabRoundKeepsTheReadingPlace(Chat(), service(), [&keys](bool forward) {
    return keys.Press(forward ? QStringLiteral("Tab") : QStringLiteral("shift+Tab"));
  });
  EXPECT_TRUE(SignOut());
}

// Escape closes the side panel from wherever the keyboard is in its window
// and leaves the keyboard there; a picker open over it takes Escape first.
TEST_F(KeyboardWalkTest, EscapeClosesTheSidePanelFromAnywhereInItsWindow) {
  ASSERT_TRUE(SignInToTheFirstChannel());
  auto* const members = Chat().view()->findChild<QPushButton*>(QStringLiteral("_membersButton"));
  QWidget* const input = Chat().view()->findChild<BXKTextView*>(QStringLiteral("_chatInputView"));
  const auto pickerOpen = [] {
    const QWidget* const focus = QApplication::focusWidget();
    return focus && qobject_cast<EmojiPageView*>(focus->parentWidget());
  };
  const struct {
    const char* name;
    QWidget* where;
    bool picker;
  } cases[] = {{"the messages", Chat().chatTableView(), false},
               {"the composer", input, false},
               {"the emoji picker over the composer", input, true}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    members->click();
    ASSERT_TRUE(WaitFor([&] { return PanelSettled(); }));
    each.where->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitFor([&] { return each.where->hasFocus(); }));
    if (each.picker) {
      Keys({"ctrl+period"});
      ASSERT_TRUE(WaitFor(pickerOpen));
      // Over the composer beside the panel, not at the emoji button under it.
      const QWidget& panel = *Chat().childNavigationController()->view();
      const QRect picker = QApplication::focusWidget()->window()->frameGeometry();
      EXPECT_LT(picker.center().x(), panel.mapToGlobal(QPoint(0, 0)).x());
      Keys({"Escape"});
      ASSERT_TRUE(WaitFor([&] { return each.where->hasFocus(); }));
      EXPECT_NE(Chat().childNavigationController(), nullptr) << "Escape closed the panel too";
    }
    Keys({"Escape"});
    EXPECT_TRUE(WaitFor([&] { return Chat().childNavigationController() == nullptr; }));
    EXPECT_TRUE(each.where->hasFocus())
        << "the keyboard is on " << Describe(QApplication::focusWidget());
  }
  EXPECT_TRUE(SignOut());
}

// Every sheet and side panel of the conversation screen, closed by Escape,
// gives the keyboard back to the control that opened it.
TEST_F(KeyboardWalkTest, SheetsAndPanelsGiveTheKeyboardBackToTheirOpener) {
  ASSERT_TRUE(SignInToTheFirstChannel());
  // The key's release goes to the sheet's window, or to none as it closes.
  ExpectFocusReturns(ConversationSheetsAndPanels(Chat()), PressOnTheXServer);
  UploadFileChooser::setChooser({});
  EXPECT_TRUE(SignOut());
}

// A direct message opened from the member list takes the keyboard
// straight to its input.
TEST_F(KeyboardWalkTest, ADirectMessageFromTheMemberListTakesTheKeyboardToItsInput) {
  ASSERT_TRUE(SignInToTheFirstChannel());
  ExpectADirectMessageFromTheMemberListTakesTheKeyboardToItsInput(Chat(), PressOnTheXServer);
  EXPECT_TRUE(SignOut());
}

// Tab walks the add-member sheet as it shows, through every button.
TEST_F(KeyboardWalkTest, TheAddMemberSheetTabsThroughEveryButtonAsItShows) {
  ASSERT_TRUE(SignInToTheFirstChannel());
  ExpectTheAddMemberSheetTabsAsItShows(Chat(), PressOnTheXServer);
  EXPECT_TRUE(SignOut());
}

// The Add menu opens from the keyboard, is walked by it, and what it opened
// gives the keyboard back to its button.
TEST_F(KeyboardWalkTest, TheAddMenuOpensAndIsWalkedByKeyboard) {
  ASSERT_TRUE(SignInWithTheWindowActive());
  ExpectTheAddMenuWalksByKeyboard(List(), PressOnTheXServer);
  EXPECT_TRUE(SignOut());
}

// The link question, answered from the keyboard, gives the keyboard back to
// the link that asked, and Tab goes on from there.
TEST_F(KeyboardWalkTest, TheLinkQuestionGivesTheKeyboardBackToItsLink) {
  ASSERT_TRUE(SignInToTheFirstChannel());
  Deliver(ChannelStanza("two-links", "c1", "u2", kTwoAskingLinks));
  // Here the program places its windows: the question opens just below the
  // link, or above it, inside the screen, titled by the window manager or,
  // with none, by itself. With BRIXO_TEST_SHOTS set to a folder, the
  // screen's picture goes there.
  const auto nearTheLink = [](QMessageBox& question, const QRect& link) {
    ASSERT_TRUE(WaitFor([&] { return question.isVisible(); }));
    EXPECT_TRUE(question.isWindow());
    std::string untitled;
    EXPECT_TRUE(WaitFor([&] { return (untitled = TitleShownProblem(question)).empty(); }))
        << untitled;
    const QRect frame = question.frameGeometry();
    EXPECT_TRUE(question.screen()->availableGeometry().contains(frame))
        << "the question is not inside the screen";
    const int gap =
        std::min(std::abs(frame.top() - link.bottom()), std::abs(link.top() - frame.bottom()));
    EXPECT_LE(gap, question.fontMetrics().height() * 2) << "the question is far from the link";
    EXPECT_FALSE(frame.intersects(link)) << "the question hides the link";
    const QString shots = qEnvironmentVariable("BRIXO_TEST_SHOTS");
    if (!shots.isEmpty()) {
      question.screen()->grabWindow(0).save(
          shots + (bxk::noWindowManager() ? "/link-question-no-wm.png" : "/link-question.png"));
    }
  };
  ExpectTheLinkQuestionGivesTheKeyboardBack(Chat(), PressOnTheXServer, nearTheLink);
  EXPECT_TRUE(SignOut());
}

// Return on the push buttons that open menus and sheets opens what Space
// opens.
TEST_F(KeyboardWalkTest, ReturnPressesAButtonAsSpaceDoes) {
  ASSERT_TRUE(SignInWithTheWindowActive());
  const auto menuShown = [] { return ShownMenu(); };
  const auto closeMenu = [&menuShown] {
    Keys({"Escape"});
    EXPECT_TRUE(WaitFor([&] { return !menuShown(); }));
  };
  QWidget* const window = Chat().view()->window();
  for (const char* name : {"_userStatusButton", "_personalActionButton"}) {
    SCOPED_TRACE(name);
    ReturnAsSpace([&] { return window->findChild<QPushButton*>(QString::fromLatin1(name)); },
                  menuShown, closeMenu);
  }

  int forms = 0;
  QPointer<JoinListViewController> join;
  ReturnAsSpace(
      [&]() -> QWidget* {
        List().performSegue(QStringLiteral("session2joinchannel"));
        join = WaitForSegue<JoinListViewController>(QStringLiteral("session2joinchannel"));
        return join ? join->newButton() : nullptr;
      },
      [&] { return SegueCount(QStringLiteral("joinchannel2newchannel")) > forms; },
      [&] {
        forms = SegueCount(QStringLiteral("joinchannel2newchannel"));
        if (forms == 0) return;
        auto* const form =
            WaitForSegue<ConversationFormViewController>(QStringLiteral("joinchannel2newchannel"));
        if (form && form->isViewLoaded()) form->view()->window()->close();
        if (join && join->isViewLoaded()) join->view()->window()->close();
        DrainEvents();
      });
  EXPECT_EQ(forms, 2);
  EXPECT_TRUE(SignOut());
}

}  // namespace
}  // namespace brixo::test
