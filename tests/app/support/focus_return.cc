/*
 * Checks that the keyboard goes into what a control opens and comes back when that closes. Keys go
 * out through the caller's press, and the outcome is awaited because focus changes arrive through
 * the event loop. The unnamed helpers focus a control or tell where the keyboard is, and the
 * Expect functions chain them into walks. ConversationSheetsAndPanels builds cases that
 * ExpectFocusReturns plays. A failed assertion leaves just the function it stands in, so a caller
 * goes on after a broken walk.
 */
#include "tests/app/support/focus_return.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "app/channels/ChannelAddMemberViewController.h"
#include "app/channels/ChannelMembersCell.h"
#include "app/channels/ChannelMembersViewController.h"
#include "app/channels/ChannelSettingViewController.h"
#include "app/channels/JoinListViewController.h"
#include "app/chat/BXKAttributedLabel.h"
#include "app/chat/ChatViewController.h"
#include "app/chat/UploadFileChooser.h"
#include "app/files/BoxViewController.h"
#include "app/files/UploadFileViewController.h"
#include "app/kit/AlertPresenter.h"
#include "app/kit/ViewController/BXKNavigationController.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/kit/Views/BXKButton.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/sessions/SessionViewController.h"
#include "tests/app/support/accessibility_bus.h"
#include "tests/app/support/app_test.h"
#include "tests/app/support/shown_menu.h"
#include "tests/app/support/tab_walk.h"
#include "tests/support/test_environment.h"

namespace brixo::test {

namespace {

// isAncestorOf stops at window borders, so focus in a dialog opened from the widget does not count
// as the widget's own.
bool HasKeyboard(const QWidget* widget) {
  const QWidget* const focus = QApplication::focusWidget();
  return widget && focus && (widget == focus->window() || widget->isAncestorOf(focus));
}

// A sheet or window whose content is a `Screen` has the keyboard.
template <typename Screen>
bool SheetHasKeyboard() {
  for (const auto& controller : WindowController::openControllers()) {
    if (qobject_cast<Screen*>(controller->contentViewController()) &&
        HasKeyboard(controller->window())) {
      return true;
    }
  }
  return false;
}

// The side panel shows a `Screen`, slid in.
template <typename Screen>
bool PanelShows(const ChatViewController& chat) {
  const BXKNavigationController* const panel = chat.childNavigationController();
  ViewController* const top = panel ? panel->topViewController() : nullptr;
  return qobject_cast<Screen*>(top) && top->view()->pos() == QPoint(0, 0);
}

template <typename Screen>
bool PanelHasKeyboard(const ChatViewController& chat) {
  // Asks the view of the whole panel, not of its top screen, so focus on the panel's own controls
  // counts. PanelShows comes first because it rules out a missing panel.
  return PanelShows<Screen>(chat) && HasKeyboard(chat.childNavigationController()->view());
}

QWidget* Focused(QWidget* control) {
  if (!control) return nullptr;
  // The Tab reason makes this look like a keyboard user's arrival. In a window not yet active the
  // focus comes later, hence the wait; null tells the caller that it did not come.
  control->setFocus(Qt::TabFocusReason);
  return WaitFor([control] { return control->hasFocus(); }) ? control : nullptr;
}

QWidget* Button(ChatViewController& chat, const char* name) {
  return Focused(chat.view()->findChild<QPushButton*>(QString::fromLatin1(name)));
}

// A file chooser of its own window, as the desktop's is: it takes the
// keyboard, then closes and hands on the file.
void ChooseThroughAWindow(const QString& folder) {
  UploadFileChooser::setChooser([folder](QWidget* window, UploadFileChooser::Chosen chosen) {
    auto* const dialog = new QDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* const field = new QLineEdit(dialog);
    // The dialog is the connection's context, so the connection ends with it. Waiting for the
    // field's focus makes sure the keyboard has really left the conversation before a file is
    // handed on.
    QObject::connect(qApp, &QApplication::focusChanged, dialog,
                     [dialog, field, folder, chosen](QWidget*, QWidget* now) {
                       if (now != field) return;
                       // Closed first, so the upload starts with the chooser's window already
                       // gone. The deletion goes through the event loop, so the captured values
                       // are still there for the next line.
                       dialog->close();
                       chosen(folder + QStringLiteral("/notes.txt"), folder);
                     });
    dialog->show();
    dialog->activateWindow();
    field->setFocus();
  });
}

// The member list's row that adds members, with the panel open.
QWidget* AddMemberRow(ChatViewController& chat) {
  if (!PanelShows<ChannelMembersViewController>(chat)) {
    auto* const members = chat.view()->findChild<QPushButton*>(QStringLiteral("_membersButton"));
    if (members) members->click();
    if (!WaitFor([&chat] { return PanelShows<ChannelMembersViewController>(chat); }))
      return nullptr;
  }
  auto* const table = chat.childNavigationController()->view()->findChild<BXKTableView*>(
      QStringLiteral("_membersTableView"));
  if (!Focused(table)) return nullptr;
  // Row 0 is the row that adds members. No key is pressed to get there: focusing the table has to
  // leave it current, and null says that it did not.
  return WaitFor([table] { return table->currentRow() == 0; }) ? table : nullptr;
}

// The member list's keyboard on the first member one can message (whose
// message button shows its icon: the own row's is blank).
bool OnAMemberToMessage(ChatViewController& chat,
                        const std::function<bool(const QString& key)>& press) {
  auto* const table = chat.childNavigationController()->view()->findChild<BXKTableView*>(
      QStringLiteral("_membersTableView"));
  if (!Focused(table)) return false;
  // The panel must be open by now. The walk starts at 1, past the row that adds members, and
  // awaits each Down before the next, so keys do not run ahead of the table. Without a fitting
  // member it ends after the last row with false.
  for (int row = 1; row < table->numberOfRows(); ++row) {
    if (!press(QStringLiteral("Down")) ||
        !WaitFor([table, row] { return table->currentRow() == row; })) {
      return false;
    }
    auto* const cell = dynamic_cast<ChannelMembersCell*>(table->rowViewAtRow(row, false));
    if (cell && !cell->messageButton()->icon().isNull()) return true;
  }
  return false;
}

// The last object a screen reader was told has the keyboard.
struct ToldFocus {
  // Static, with static results, because Qt takes a plain function as its update handler. While
  // installed it gets the events in place of the previous handler, and a later focus event
  // overwrites the earlier.
  static void Hear(QAccessibleEvent* event) {
    if (event->type() != QAccessible::Focus) return;
    QAccessibleInterface* const told = event->accessibleInterface();
    role = told ? told->role() : QAccessible::NoRole;
    name = told ? told->text(QAccessible::Name) : QString();
  }
  static inline QAccessible::Role role = QAccessible::NoRole;
  static inline QString name;
};

// The text of the message the list's keyboard is on that holds two links.
BXKAttributedLabel* TwoLinksOfTheCurrentRow(BXKTableView& messages) {
  BXKTableRowView* const row = messages.rowViewAtRow(messages.currentRow(), false);
  if (!row) return nullptr;
  for (BXKAttributedLabel* const label : row->findChildren<BXKAttributedLabel*>()) {
    if (label->hyperlinkCount() == 2) return label;
  }
  return nullptr;
}

// Answers the next question that takes the keyboard with `key`, once,
// after `whileAsked` has seen it.
void AnswerTheQuestionWith(const QString& key, bool& asked,
                           const std::function<bool(const QString& key)>& press,
                           const std::function<void(QMessageBox&)>& whileAsked) {
  // Shared, since the lambda needs the handle that connect returns only after the lambda is made.
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(
      qApp, &QApplication::focusChanged, qApp,
      [&asked, key, press, whileAsked, connection](QWidget*, QWidget* now) {
        // A window of its own, or drawn inside the window it asks over.
        QMessageBox* question = nullptr;
        // Searches from the newly focused widget outwards. A null focus, as when the app loses the
        // keyboard, finds no question and leaves the connection in place.
        for (QWidget* outer = now; outer && !question; outer = outer->parentWidget()) {
          question = qobject_cast<QMessageBox*>(outer);
        }
        if (!question) return;
        // Cut before the key is sent, because answering moves the focus again and could set off a
        // second answer.
        QObject::disconnect(*connection);
        asked = true;
        // The question runs a loop of its own: the key goes in from there.
        QTimer::singleShot(0, qApp, [key, press, whileAsked, box = QPointer(question)] {
          // The question may be gone by the time the timer fires; whileAsked is then skipped,
          // though the key still goes out.
          if (box) whileAsked(*box);
          press(key);
        });
      });
}

}  // namespace

// Opens the sheet with Return, goes round it once by Tab from the search field, then compares the
// stops with the buttons in sight and with their places, and leaves by Escape.
void ExpectTheAddMemberSheetTabsAsItShows(ChatViewController& chat,
                                          const std::function<bool(const QString& key)>& press) {
  ASSERT_NE(AddMemberRow(chat), nullptr);
  ASSERT_TRUE(press(QStringLiteral("Return")));
  ASSERT_TRUE(WaitFor([] { return SheetHasKeyboard<ChannelAddMemberViewController>(); }));
  QWidget* sheet = nullptr;
  QWidget* frame = nullptr;
  for (const auto& controller : WindowController::openControllers()) {
    if (qobject_cast<ChannelAddMemberViewController*>(controller->contentViewController())) {
      sheet = controller->contentViewController()->view();
      frame = controller->window();
    }
  }
  ASSERT_NE(sheet, nullptr);
  // Read as a dialog, a window of its own or a panel in its window.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(frame)->role(), QAccessible::Dialog);
  // The buttons a Tab round must reach: Cancel, and Invite on each row in
  // sight once the list has its rows.
  const auto shownButtons = [sheet] {
    std::vector<QPushButton*> shown;
    for (QPushButton* const button : sheet->findChildren<QPushButton*>()) {
      if (button->isVisible() && button->isEnabled()) shown.push_back(button);
    }
    return shown;
  };
  // Cancel alone makes one; a second button shows that the list has a row to invite from.
  ASSERT_TRUE(WaitFor([&] { return shownButtons().size() >= 2; })) << "no member to invite";
  auto* const search = sheet->findChild<QLineEdit*>(QStringLiteral("_searchField"));
  ASSERT_NE(Focused(search), nullptr);
  std::vector<QWidget*> stops;
  // Runs until Tab is back on the search field; 40 presses bound a round that does not come back.
  for (int left = 40; left > 0 && (stops.empty() || stops.back() != search); --left) {
    ASSERT_TRUE(press(QStringLiteral("Tab")));
    QWidget* const before = stops.empty() ? search : stops.back();
    ASSERT_TRUE(WaitFor([before] { return QApplication::focusWidget() != before; }));
    stops.push_back(QApplication::focusWidget());
  }
  ASSERT_EQ(stops.back(), search) << "Tab did not come round";
  // The round was recorded as A, B, search. Moving the search field to the front gives search, A,
  // B, the order the comparison of neighbours needs.
  stops.pop_back();
  stops.insert(stops.begin(), search);
  for (QPushButton* const button : shownButtons()) {
    EXPECT_NE(std::find(stops.begin(), stops.end(), button), stops.end())
        << Describe(button) << " is never reached";
  }
  // Top to bottom, and start to end along a line.
  const auto place = [sheet](const QWidget* stop) {
    return QRect(stop->mapTo(sheet, QPoint(0, 0)), stop->size());
  };
  std::string order;
  for (const QWidget* const stop : stops) order += "\n  " + Describe(stop);
  for (size_t i = 1; i < stops.size(); ++i) {
    const QRect before = place(stops[i - 1]);
    const QRect now = place(stops[i]);
    // Centres less than half the earlier stop's height apart count as one line: at 30 high, 14
    // apart is the same line and 15 is not. A stop whose top is lower passes however far left it
    // starts.
    const bool sameLine = std::abs(now.center().y() - before.center().y()) < before.height() / 2;
    EXPECT_TRUE(now.top() > before.top() || (sameLine && now.left() > before.left()))
        << Describe(stops[i]) << " comes after " << Describe(stops[i - 1]) << " above it:" << order;
  }
  ASSERT_TRUE(press(QStringLiteral("Escape")));
  EXPECT_TRUE(WaitFor([] { return !SheetHasKeyboard<ChannelAddMemberViewController>(); }));
}

// Opens the menu by Return and by space, leaving it with Escape both times, then opens it once
// more and takes the second entry. chosen tells whether what that entry leads to has come up.
void ExpectTheMenuWalksByKeyboard(QWidget& button,
                                  const std::function<bool(const QString& key)>& press,
                                  const std::function<bool()>& chosen) {
  const QPointer<QWidget> opener = Focused(&button);
  ASSERT_FALSE(opener.isNull());
  // A menu may be deleted as it closes; the guarded pointer then reads null, which the checks
  // below rely on.
  QPointer<QMenu> menu;
  const auto opens = [&](const QString& key) {
    if (!press(key)) return false;
    return WaitFor([&] {
      menu = ShownMenu();
      return menu && menu->actions().size() >= 2;
    });
  };
  // Down reaches the second entry only in a menu still open.
  const auto walks = [&] {
    // A vanished menu ends the wait at once, before its entries are read, and the checks after the
    // wait turn that into false.
    return press(QStringLiteral("Down")) &&
           WaitFor([&] { return !menu || menu->activeAction() == menu->actions().at(1); }) &&
           menu && menu->isVisible();
  };
  for (const QString& key : {QStringLiteral("Return"), QStringLiteral("space")}) {
    SCOPED_TRACE(key.toStdString());
    ASSERT_TRUE(opens(key)) << "no menu";
    EXPECT_EQ(menu->activeAction(), menu->actions().at(0));
    EXPECT_TRUE(walks()) << "the menu closed as it opened";
    ASSERT_TRUE(press(QStringLiteral("Escape")));
    EXPECT_TRUE(WaitFor([&] { return !ShownMenu() && opener && opener->hasFocus(); }))
        << "the keyboard is on " << Describe(QApplication::focusWidget());
  }
  ASSERT_TRUE(opens(QStringLiteral("Return")));
  ASSERT_TRUE(walks());
  ASSERT_TRUE(press(QStringLiteral("Return")));
  EXPECT_TRUE(WaitFor([&] { return !ShownMenu() && chosen(); }))
      << "the keyboard is on " << Describe(QApplication::focusWidget());
}

void ExpectTheAddMenuWalksByKeyboard(SessionViewController& list,
                                     const std::function<bool(const QString& key)>& press) {
  const QPointer<QWidget> button = &list.menuAddButton();
  ExpectTheMenuWalksByKeyboard(list.menuAddButton(), press,
                               [] { return SheetHasKeyboard<JoinListViewController>(); });
  // The walk above may have failed and returned early, so this asks again before Escape goes to
  // whatever has the keyboard.
  ASSERT_TRUE(SheetHasKeyboard<JoinListViewController>());
  ASSERT_TRUE(press(QStringLiteral("Escape")));
  EXPECT_TRUE(WaitFor([&] { return button && button->hasFocus(); }))
      << "the keyboard is on " << Describe(QApplication::focusWidget());
}

// Each link pairs addresses on two different hosts. There are two links so that Tab has a next one
// to go to, and their number is how the message is found in the list.
const char kTwoAskingLinks[] =
    "see [https://evil.test/a|https://brixo.test/safe] and "
    "[https://evil.test/b|https://brixo.test/docs]";

// Needs a message with exactly two links near the end of the conversation, or on its way there.
// Two rounds answer the question with Return and then with Escape, and after both the keyboard
// must be back on the link that asked. whileAsked runs with the question up and gets that link's
// rectangle.
void ExpectTheLinkQuestionGivesTheKeyboardBack(
    ChatViewController& chat, const std::function<bool(const QString& key)>& press,
    const std::function<void(QMessageBox& question, const QRect& link)>& whileAsked) {
  BXKTableView& messages = *chat.chatTableView();
  // The message is the newest: End takes the list's keyboard there.
  ASSERT_TRUE(WaitFor([&] {
    // Below the newest message the list may end in a blank row.
    for (int row = messages.numberOfRows() - 1; row >= messages.numberOfRows() - 2; --row) {
      BXKTableRowView* const newest = messages.rowViewAtRow(row, false);
      for (BXKAttributedLabel* const label :
           newest ? newest->findChildren<BXKAttributedLabel*>() : QList<BXKAttributedLabel*>()) {
        if (label->hyperlinkCount() == 2) return true;
      }
    }
    return false;
  })) << "the message never arrived";
  messages.setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(WaitFor([&] { return messages.hasFocus(); }));
  ASSERT_TRUE(press(QStringLiteral("End")));
  ASSERT_TRUE(WaitFor([&] { return TwoLinksOfTheCurrentRow(messages) != nullptr; }))
      << "the keyboard is on row " << messages.currentRow() << " of " << messages.numberOfRows();
  // The label is guarded because its row may be rebuilt while the question is up.
  const QPointer<BXKAttributedLabel> label = TwoLinksOfTheCurrentRow(messages);
  QAccessibleInterface* const text = QAccessible::queryAccessibleInterface(label.data());
  ASSERT_NE(text, nullptr);
  const QString firstLink = text->child(0)->text(QAccessible::Name);
  // The question itself, not the tests' stand-in for the user.
  const AlertPresenter::Chooser chooser = AlertPresenter::setChooser({});
  // What a screen reader is told goes out once the app's bridge is on the
  // accessibility bus.
  const bool told = StartAccessibilityBus();
  const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(&ToldFocus::Hear);
  for (const QString& answer : {QStringLiteral("Return"), QStringLiteral("Escape")}) {
    SCOPED_TRACE(answer.toStdString());
    ASSERT_TRUE(press(QStringLiteral("Tab")));
    ASSERT_TRUE(WaitFor([&] { return label && label->keyboardLink() == 0; }));
    bool asked = false;
    // Set up before Return is pressed, because the question could take the focus before press
    // comes back.
    AnswerTheQuestionWith(answer, asked, press, [&](QMessageBox& question) {
      EXPECT_EQ(question.windowTitle(), qtTrId("S_LINK_QUESTION_TITLE"));
      QAccessibleInterface* const face =
          label ? QAccessible::queryAccessibleInterface(label.data()) : nullptr;
      whileAsked(question, face ? face->child(0)->rect() : QRect());
    });
    ASSERT_TRUE(press(QStringLiteral("Return")));
    // The list had the focus before the question too, so asked is what keeps this wait from
    // passing before the question has opened.
    ASSERT_TRUE(WaitFor([&] {
      return asked && !QApplication::activeModalWidget() && messages.hasFocus();
    })) << "the keyboard is on "
        << Describe(QApplication::focusWidget());
    // What the table tells of its focus once the window is back comes late.
    DrainEvents();
    ASSERT_FALSE(label.isNull());
    EXPECT_EQ(label->keyboardLink(), 0) << "the keyboard is not on the link that asked";
    if (told) {
      EXPECT_EQ(ToldFocus::role, QAccessible::Link) << ToldFocus::name.toStdString();
      EXPECT_EQ(ToldFocus::name, firstLink);
    }
    ASSERT_TRUE(press(QStringLiteral("Tab")));
    EXPECT_TRUE(WaitFor([&] { return label && label->keyboardLink() == 1; }))
        << "Tab did not go on to the next link";
    EXPECT_TRUE(messages.hasFocus());
    // Back onto the message itself for the next round.
    ASSERT_TRUE(press(QStringLiteral("shift+Tab")));
    ASSERT_TRUE(press(QStringLiteral("shift+Tab")));
    // Two steps back from link 1: to 0, then to -1, where the keyboard is on no link.
    ASSERT_TRUE(WaitFor([&] { return label && label->keyboardLink() == -1; }));
  }
  QAccessible::installUpdateHandler(previous);
  AlertPresenter::setChooser(chooser);
  if (!told) std::cout << "no accessibility bus: what a screen reader is told went unchecked\n";
}

// Starts in a channel and ends in a direct conversation: Return on the members button, Down to a
// member with a message icon, Return again. The input must then get the keyboard without a stop on
// the way.
void ExpectADirectMessageFromTheMemberListTakesTheKeyboardToItsInput(
    ChatViewController& chat, const std::function<bool(const QString& key)>& press) {
  ASSERT_EQ(chat.channelType(), BXCChannelTypeChannel);
  ASSERT_NE(Button(chat, "_membersButton"), nullptr);
  ASSERT_TRUE(press(QStringLiteral("Return")));
  ASSERT_TRUE(WaitFor([&chat] { return PanelHasKeyboard<ChannelMembersViewController>(chat); }));
  ASSERT_TRUE(OnAMemberToMessage(chat, press));
  QWidget* const input = chat.view()->findChild<QWidget*>(QStringLiteral("_chatInputView"));
  std::string touched;
  // Connected just before the deciding key, so earlier focus changes stay out of the trace.
  const QMetaObject::Connection watch =
      QObject::connect(qApp, &QApplication::focusChanged, qApp, [&touched](QWidget*, QWidget* now) {
        touched += (touched.empty() ? "" : " > ") + Describe(now);
      });
  ASSERT_TRUE(press(QStringLiteral("Return")));
  const bool opened = WaitFor([&chat, input] {
    return chat.channelType() == BXCChannelTypeIM && !chat.childNavigationController() &&
           input->hasFocus();
  });
  // Cut before the assertion, which may return: the lambda writes into a local string.
  QObject::disconnect(watch);
  ASSERT_TRUE(opened) << "the keyboard is on " << Describe(QApplication::focusWidget()) << " in "
                      << chat.channelID().toStdString() << ", panel "
                      << (chat.childNavigationController() ? "open" : "closed") << ": " << touched;
  // Exactly one focus change is allowed: a detour would leave two or more names joined in the
  // trace, which then differs from the input's alone.
  EXPECT_EQ(touched, Describe(input));
}

std::vector<FocusReturnCase> ConversationSheetsAndPanels(ChatViewController& chat) {
  const QString folder = QString::fromStdString(MakeTempDir("focus-return"));
  QFile file(folder + QStringLiteral("/notes.txt"));
  if (file.open(QIODevice::WriteOnly)) file.write("notes");
  file.close();
  ChooseThroughAWindow(folder);
  // The lambdas outlive this call and hold this pointer, so the screen must stay alive as long as
  // the cases are in use.
  ChatViewController* const screen = &chat;
  // The last case leaves the member list open, because the keyboard has to return to a row in it.
  return {
      {"files box", [screen] { return Button(*screen, "_boxButton"); },
       [screen] { return PanelHasKeyboard<BoxViewController>(*screen); }},
      {"member list", [screen] { return Button(*screen, "_membersButton"); },
       [screen] { return PanelHasKeyboard<ChannelMembersViewController>(*screen); }},
      {"notification preference", [screen] { return Button(*screen, "_settingButton"); },
       [] { return SheetHasKeyboard<ChannelSettingViewController>(); }},
      {"upload sheet after a file chooser", [screen] { return Button(*screen, "_uploadButton"); },
       [] { return SheetHasKeyboard<UploadFileViewController>(); }},
      {"add-member sheet over the member list", [screen] { return AddMemberRow(*screen); },
       [] { return SheetHasKeyboard<ChannelAddMemberViewController>(); }},
  };
}

void ExpectFocusReturns(const std::vector<FocusReturnCase>& cases,
                        const std::function<bool(const QString& key)>& press) {
  for (const FocusReturnCase& each : cases) {
    SCOPED_TRACE(each.name);
    // Calling opener is what puts the keyboard on the control, so the Return below acts on it. The
    // pointer is guarded because the control may be deleted while the sheet or panel is open.
    const QPointer<QWidget> opener = each.opener();
    ASSERT_FALSE(opener.isNull()) << "no control to open it";
    ASSERT_TRUE(press(QStringLiteral("Return")));
    // A failure here ends the run, since the next case would start from an unknown state; a
    // keyboard that does not return, below, lets the remaining cases go on.
    ASSERT_TRUE(WaitFor(each.opened)) << "it did not open with the keyboard in it";
    ASSERT_TRUE(press(QStringLiteral("Escape")));
    EXPECT_TRUE(WaitFor([&opener] { return opener && opener->hasFocus(); }))
        << "the keyboard is on " << Describe(QApplication::focusWidget());
  }
}

}  // namespace brixo::test
