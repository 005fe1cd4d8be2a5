/*
 * Drives the demo app through its sign-in screens, main window, pickers, files box and channel
 * forms, and checks what Qt's accessibility tree tells a screen reader about them. Each window is
 * walked from its root interface, and the interactive elements found without a name are joined
 * into one string, which the tests compare with an empty one so that a failure lists the
 * offenders. Other helpers check that a window hangs off the application's own interface and
 * collect the text of list rows. The main window test is one long sequence whose steps build on
 * the state left by earlier ones.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "app/channels/ConversationFormViewController.h"
#include "app/channels/JoinChannelViewController.h"
#include "app/chat/BXKChatData.h"
#include "app/chat/ChatViewController.h"
#include "app/chat/EmojiViewController.h"
#include "app/chat/SelectContactsViewController.h"
#include "app/files/BoxViewController.h"
#include "app/kit/ViewController/BXKNavigationController.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/Views/BXKTextView.h"
#include "app/sessions/SessionViewController.h"
#include "app/shell/LoginViewController.h"
#include "app/shell/MainViewController.h"
#include "app/shell/SubdomainViewController.h"
#include "cocoa/Chat/BXCMessage.h"
#include "tests/app/support/demo_walk_fixture.h"

namespace brixo::test {
namespace {

// The listed roles count as interactive whatever their state. An element of another role counts
// only when it can take focus, so a focusable custom view is held to the same rule.
bool Interactive(QAccessibleInterface& face) {
  switch (face.role()) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ListItem:
    case QAccessible::List:
    case QAccessible::Link:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
      return true;
    default:
      return face.state().focusable;
  }
}

// An interface may have no QObject behind it. It is then described as "?" with empty names,
// leaving the numeric role as the clue.
QString Describe(QAccessibleInterface& face) {
  QObject* const object = face.object();
  const QObject* const parent = object ? object->parent() : nullptr;
  return QStringLiteral("%1 \"%2\" in \"%3\" (role %4)")
      .arg(object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("?"),
           object ? object->objectName() : QString(), parent ? parent->objectName() : QString())
      .arg(face.role());
}

// Every shown interactive element below `face` that has no name or no role.
void CollectUnnamed(QAccessibleInterface& face, QStringList& unnamed, int depth = 0) {
  // An invisible element ends the walk for its whole subtree. The root is depth 0, so elements
  // down to depth 40 are checked and a very deep or cyclic tree still ends.
  if (face.state().invisible || depth > 40) return;
  // A name of spaces alone counts as missing. NoRole gets this far only through the focusable case
  // of Interactive().
  if (Interactive(face) &&
      (face.text(QAccessible::Name).trimmed().isEmpty() || face.role() == QAccessible::NoRole)) {
    unnamed.append(Describe(face));
  }
  for (int i = 0; i < face.childCount(); ++i) {
    if (QAccessibleInterface* const child = face.child(i))
      CollectUnnamed(*child, unnamed, depth + 1);
  }
}

// One line for each unnamed element; empty when all have names.
std::string Unnamed(QWidget& window) {
  QStringList unnamed;
  QAccessibleInterface* const root = QAccessible::queryAccessibleInterface(&window);
  // Must not be empty: callers take an empty string as success, so a window without an interface
  // has to fail their comparison.
  if (!root) return "no interface for the window";
  CollectUnnamed(*root, unnamed);
  return unnamed.join(QLatin1Char('\n')).toStdString();
}

// Tests the link both ways: the window must be a direct child of the application's interface, and
// indexOfChild() must give back the index it was found at. A window found as child 2 but reported
// as 1 fails.
bool InApplicationTree(QWidget& window) {
  QAccessibleInterface* const app = QAccessible::queryAccessibleInterface(qApp);
  QAccessibleInterface* const face = QAccessible::queryAccessibleInterface(&window);
  if (!app || !face) return false;
  for (int i = 0; i < app->childCount(); ++i) {
    if (app->child(i) == face) return app->indexOfChild(face) == i;
  }
  return false;
}

// The texts the list items of `table` read through the text interface of
// their static texts, in row order.
std::vector<QString> ReadTexts(BXKTableView& table) {
  std::vector<QString> texts;
  QAccessibleInterface* const list = QAccessible::queryAccessibleInterface(&table);
  if (!list) return texts;
  std::vector<QAccessibleInterface*> pending;
  // Children are pushed last to first so that the stack pops them first to last. The same order
  // further down keeps the texts in reading order. Null children may be pushed and are dropped
  // when popped.
  for (int i = list->childCount() - 1; i >= 0; --i) pending.push_back(list->child(i));
  while (!pending.empty()) {
    QAccessibleInterface* const face = pending.back();
    pending.pop_back();
    if (!face) continue;
    if (QAccessibleTextInterface* const text = face->textInterface()) {
      texts.push_back(text->text(0, text->characterCount()));
    }
    for (int i = face->childCount() - 1; i >= 0; --i) pending.push_back(face->child(i));
  }
  return texts;
}

class AccessibilityTest : public DemoWalkTest {};

TEST_F(AccessibilityTest, SignInScreensNameEveryControlAndTheirWindows) {
  SubdomainViewController& subdomain = ShowFirstWindow();
  QWidget& first = *subdomain.view()->window();
  EXPECT_FALSE(first.windowTitle().isEmpty());
  EXPECT_EQ(Unnamed(first), "");
  EXPECT_TRUE(InApplicationTree(first));
  // The team to look up comes from the demo credentials. The returned login controller may not be
  // on screen yet, hence the wait before its window is examined.
  LoginViewController* const login =
      LookUp(subdomain, QString::fromStdString(json::Text(Credentials(), "team")));
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(WaitFor([&] { return login->view()->isVisible(); }));
  EXPECT_FALSE(login->view()->window()->windowTitle().isEmpty());
  EXPECT_EQ(Unnamed(*login->view()->window()), "");
}

TEST_F(AccessibilityTest, MainWindowPickersFilesAndFormsNameEveryControl) {
  ASSERT_NE(SignInThroughTheScreens(), nullptr);
  ClickConversation(QStringLiteral("c1"));
  ChatViewController& chat = Chat();
  ASSERT_EQ(chat.channelID(), QStringLiteral("c1"));
  QWidget& window = *chat.view()->window();
  EXPECT_FALSE(window.windowTitle().isEmpty());
  EXPECT_EQ(Unnamed(window), "");

  // The conversation list: list items named after their conversation, the
  // open one selected.
  QAccessibleInterface* const list =
      QAccessible::queryAccessibleInterface(&List().sessionOutlineView());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::List);
  // Stays false when no row is selected. With several selected rows, the last one decides.
  bool generalSelected = false;
  for (int i = 0; i < list->childCount(); ++i) {
    QAccessibleInterface* const row = list->child(i);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->parent(), list);
    if (row->state().selected) generalSelected = row->text(QAccessible::Name).contains("general");
  }
  EXPECT_TRUE(generalSelected);

  // The newest messages read back through the text interface; a colour
  // swatch reads as a space before its colour.
  BXKTableView& messages = *chat.chatTableView();
  ASSERT_TRUE(WaitFor([&] { return !chat.chatDatas().empty(); }));
  QStringList newest;
  for (auto row = chat.chatDatas().rbegin(); row != chat.chatDatas().rend() && newest.size() < 2;
       ++row) {
    const auto& message = (*row)->message();
    // Messages containing '[' are passed over, since the raw text is compared with what the row
    // reads aloud. simplified() on both sides makes differences in spacing and line breaks
    // irrelevant.
    if (message && message->contentType() == BXCMessageContentTypeText &&
        message->text().find('[') == std::string::npos) {
      newest.append(QString::fromStdString(message->text()).simplified());
    }
  }
  // Without two messages the check below could pass on nothing, as all_of() is true for an empty
  // list.
  ASSERT_EQ(newest.size(), 2);
  QStringList read;
  // Reads the rows afresh on every poll, so the failure message shows the last texts seen.
  const auto readsNewest = [&] {
    read.clear();
    for (const QString& text : ReadTexts(messages)) read.append(text.simplified());
    return std::all_of(newest.begin(), newest.end(),
                       [&](const QString& text) { return read.contains(text); });
  };
  EXPECT_TRUE(WaitFor(readsNewest))
      << newest.join(" | ").toStdString() << "\namong " << read.join(" | ").toStdString();

  // The mention picker, while shown, is in the tree with named rows.
  BXKTextView& input = *chat.view()->findChild<BXKTextView*>(QStringLiteral("_chatInputView"));
  input.setFocus();
  QTest::keyClicks(&input, "@");
  // The picker is fetched again on each poll because it may not exist yet. Waiting for users as
  // well makes sure there are rows whose names can be checked.
  ASSERT_TRUE(WaitFor([&] {
    SelectContactsViewController* const picker = chat.contactsViewController();
    return picker && !picker->users().empty() && picker->view()->window()->isVisible();
  }));
  QWidget& mentions = *chat.contactsViewController()->view()->window();
  EXPECT_TRUE(InApplicationTree(mentions));
  EXPECT_EQ(Unnamed(mentions), "");
  QTest::keyClick(&input, Qt::Key_Escape);
  input.clear();

  // The emoji picker, opened with its shortcut.
  window.activateWindow();
  // The shortcut is sent as a key press to the input, and Qt matches shortcuts against the active
  // window, so the window has to be active first.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  input.setFocus();
  // Counted before the key press: only once the list has grown by one is its last entry the segue
  // this shortcut caused.
  const size_t segues = app().segues().size();
  QTest::keyClick(&input, Qt::Key_Period, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return app().segues().size() == segues + 1; }));
  auto* const emoji = dynamic_cast<EmojiViewController*>(app().segues().back().destination);
  ASSERT_NE(emoji, nullptr);
  QWidget& picker = *emoji->view()->window();
  ASSERT_TRUE(WaitFor([&] { return picker.isVisible(); }));
  EXPECT_TRUE(InApplicationTree(picker));
  EXPECT_EQ(Unnamed(picker), "");
  picker.close();

  // The files box.
  QTest::mouseClick(chat.view()->findChild<QPushButton*>(QStringLiteral("_boxButton")),
                    Qt::LeftButton);
  BXKNavigationController* const panel = chat.childNavigationController();
  ASSERT_NE(panel, nullptr);
  auto* const box = qobject_cast<BoxViewController*>(panel->topViewController());
  ASSERT_NE(box, nullptr);
  // An empty box would have no file rows to check, so the names are collected only after entities
  // have arrived.
  ASSERT_TRUE(WaitFor([&] { return !box->entities().empty(); }));
  EXPECT_EQ(Unnamed(*box->view()), "");

  // The new-channel form, from the join list.
  const std::unique_ptr<QMenu> menu = List().addMenu();
  for (QAction* action : menu->actions()) {
    // Matched by iconText(), which by default is the action's text without its mnemonic marks.
    if (action->iconText() == qtTrId("S_SESSION_JOIN_CHANNEL_MENU_TITLE")) action->trigger();
  }
  auto* const join = WaitForSegue<JoinChannelViewController>(QStringLiteral("session2joinchannel"));
  ASSERT_NE(join, nullptr);
  EXPECT_EQ(Unnamed(*join->view()->window()), "");
  QTest::mouseClick(join->newButton(), Qt::LeftButton);
  // Read straight after the click with no wait, so the segue must be recorded while the click is
  // handled. If the last segue is still the join list, the cast gives null and the next assertion
  // stops the test.
  auto* const form =
      qobject_cast<ConversationFormViewController*>(app().segues().back().destination);
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(WaitFor([&] { return form->view()->isVisible(); }));
  EXPECT_FALSE(form->view()->window()->windowTitle().isEmpty());
  EXPECT_EQ(Unnamed(*form->view()->window()), "");
}

}  // namespace
}  // namespace brixo::test
