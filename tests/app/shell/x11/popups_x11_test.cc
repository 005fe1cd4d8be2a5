/*
 * Each test signs in through the screens, works out where a widget lies on the screen, sends
 * pointer or key input there and waits for the effect in Qt's state or in what the service
 * recorded. The free helpers find the open popup, click in it, compare rectangles and word failure
 * messages. The fixture keeps the main window and knows how to open a conversation and read the
 * next sent message. Input travels through the X server and arrives later, so a step that builds
 * on it waits first, and counts of sent stanzas are taken before the action that should raise
 * them.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>
#include <string>
#include <vector>

#include "app/channels/JoinChannelViewController.h"
#include "app/chat/ChatViewController.h"
#include "app/chat/EmojiPageView.h"
#include "app/chat/SelectContactsViewController.h"
#include "app/files/BoxDefaultCellView.h"
#include "app/kit/ViewController/BXKNavigationController.h"
#include "app/kit/Views/BXKSearchField.h"
#include "app/kit/Views/BXKTextView.h"
#include "app/sessions/SessionViewController.h"
#include "app/shell/MainViewController.h"
#include "app/shell/TabBarController.h"
#include "cocoa/BXCUser.h"
#include "tests/app/support/demo_walk_fixture.h"
#include "tests/app/support/shown_menu.h"
#include "tests/app/support/url_sink.h"
#include "tests/app/support/x_input.h"

// The popups of the main window as a user meets them: the real program's
// windows on a virtual X server (ctest label xvfb), with or without a window
// manager, driven by key presses and clicks from xdotool.
namespace brixo::test {
namespace {

// Moves the pointer and presses button 1 in one xdotool run. The X server hands the click to
// whatever lies on top at that point, so the widget must be shown and uncovered there.
void ClickAt(const QWidget& widget, const QPoint& local) {
  const QPoint global = widget.mapToGlobal(local);
  Xdotool({"mousemove", QString::number(global.x()), QString::number(global.y()), "click", "1"});
}

// A 100x30 widget is hit at its local point 49,14, as QRect's centre is halfway between the first
// and the last pixel, rounded down.
void Click(const QWidget& widget) { ClickAt(widget, widget.rect().center()); }

// Clicks the entry of `menu` that shows `title`; false when none does.
bool ClickEntry(const QMenu& menu, const QString& title) {
  for (QAction* action : menu.actions()) {
    // Unless set on its own, iconText() is the action's text without the "&" of its shortcut
    // letter, so an entry "&Away" is found as "Away".
    if (action->iconText() != title) continue;
    ClickAt(menu, menu.actionGeometry(action).center());
    return true;
  }
  return false;
}

// The shown menu or popover; null when none shows.
QWidget* ShownPopup() {
  // A menu may be drawn as a child inside the window, as the text fields' one is. Qt does not
  // count such a menu as its active popup, so ShownMenu() is asked first.
  if (QMenu* const menu = ShownMenu()) return menu;
  QWidget* const popup = QApplication::activePopupWidget();
  return popup && popup->isVisible() ? popup : nullptr;
}

// Shared edges count as inside, so a popup that exactly fills the outer rectangle passes.
bool Inside(const QRect& inner, const QRect& outer) { return outer.contains(inner); }

// Words a widget for failure messages, such as "QLabel _title at 8,6 120x20". The position is
// relative to the parent, or to the screen for a window. Null is allowed, so the focus widget can
// be passed as it is.
std::string Describe(const QWidget* widget) {
  if (!widget) return "nothing";
  return QStringLiteral("%1 %2 at %3,%4 %5x%6")
      .arg(QLatin1String(widget->metaObject()->className()), widget->objectName())
      .arg(widget->x())
      .arg(widget->y())
      .arg(widget->width())
      .arg(widget->height())
      .toStdString();
}

// Puts widgets of different windows into one coordinate system. The bottom of the result is the
// last row inside it: top 100 and height 24 give 123.
QRect GlobalRect(const QWidget& widget) {
  return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

// True when `widget` is scrolled content of a scroll area, which the area
// may cut as it likes.
bool IsScrolledContent(const QWidget& widget) {
  for (const QWidget* above = widget.parentWidget(); above; above = above->parentWidget()) {
    // The content hangs below the area's viewport, while the area's own scroll bars do not. They
    // and the viewport itself therefore give false and stay subject to the check.
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(above->parentWidget())) {
      if (above == area->viewport()) return true;
    }
  }
  return false;
}

bool IsControl(const QWidget& widget) {
  // The connection banner waits with its top edge above the list, under it.
  if (widget.objectName() == QLatin1String("_disConnectionButton")) return false;
  // Plain containers are not listed, so one that reaches past its parent is not reported unless a
  // control in it is cut too.
  return qobject_cast<const QAbstractButton*>(&widget) ||
         qobject_cast<const QAbstractScrollArea*>(&widget) ||
         qobject_cast<const QScrollBar*>(&widget) || qobject_cast<const QLineEdit*>(&widget) ||
         qobject_cast<const QLabel*>(&widget);
}

// The visible controls of `window` that some widget around them cuts.
QStringList CutControls(QWidget& window) {
  QStringList cut;
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    // isVisibleTo() drops widgets that are hidden themselves or lie in a hidden parent. A widget
    // without width or height has nothing that could be cut.
    if (!widget->isVisibleTo(&window) || !IsControl(*widget) || IsScrolledContent(*widget) ||
        widget->width() == 0 || widget->height() == 0) {
      continue;
    }
    // A control can fit its parent and still be cut further out, so each ancestor up to the window
    // is compared. A button 80 wide at x 50 in a parent 100 wide covers 50 to 129, past the last
    // column 99, and is listed once with the first ancestor that cuts it.
    for (QWidget* above = widget->parentWidget(); above; above = above->parentWidget()) {
      const QRect inAbove(widget->mapTo(above, QPoint(0, 0)), widget->size());
      if (!above->rect().contains(inAbove)) {
        cut.append(QString::fromStdString(Describe(widget)) + " in " + above->objectName());
        break;
      }
      // The window's own rectangle has been compared by now; nothing above it matters.
      if (above == &window) break;
    }
  }
  return cut;
}

// Starts each test signed in, with the main window exposed and active, so that xdotool's keys have
// a window to go to.
class PopupsOnXTest : public DemoWalkTest {
 protected:
  void SetUp() override {
    DemoWalkTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so this one has to stop
    // by itself.
    if (HasFatalFailure()) return;
    ASSERT_NE(SignInThroughTheScreens(), nullptr);
    window_ = main_->view()->window();
    ASSERT_TRUE(WaitFor(
        [this] { return window_->windowHandle() && window_->windowHandle()->isExposed(); }));
    // Activation is only a request to the X server or the window manager. Keys sent before it is
    // granted could go elsewhere, hence the wait below.
    window_->activateWindow();
    ASSERT_TRUE(WaitFor([this] { return QApplication::activeWindow() == window_; }));
  }

  // Looks the input up at each call instead of keeping a pointer. The chat view must already hold
  // it.
  BXKTextView& Input() const {
    return *Chat().view()->findChild<BXKTextView*>(QStringLiteral("_chatInputView"));
  }

  // Opens #general and puts the keyboard into its input by a click.
  void OpenGeneral() {
    ClickConversation(QStringLiteral("c1"));
    ASSERT_TRUE(WaitFor([this] { return Chat().channelID() == QLatin1String("c1"); }));
    Click(Input());
    // Keys go to the widget that has the focus, so no test may type before the input has it.
    ASSERT_TRUE(WaitFor([this] { return QApplication::focusWidget() == &Input(); }));
  }

  // The body of the next groupchat that reaches the service.
  std::string NextSentBody(size_t sentBefore) {
    // The caller takes sentBefore before pressing Return. With 4 messages sent earlier, this waits
    // for a fifth and reads the newest. A timeout or a stanza without a body gives an empty
    // string.
    std::vector<Json> sent;
    EXPECT_TRUE(WaitFor([&] { return (sent = SentGroupchats()).size() > sentBefore; }));
    if (sent.size() <= sentBefore) return {};
    const std::string xml = json::Text(sent.back(), "xml");
    const size_t start = xml.find("<body>");
    const size_t end = xml.find("</body>");
    if (start == std::string::npos || end == std::string::npos) return {};
    // The 6 is the length of "<body>". In "<body>hi</body>" the start is 0 and the end 8, which
    // leaves 8 - 0 - 6 = 2 characters. The text is cut from the raw XML, so escapes stay as sent.
    return xml.substr(start + 6, end - start - 6);
  }

  // Says that no popup is left and the main window is active, but not which widget has the
  // keyboard; tests that care compare focusWidget() as well.
  bool FocusIsBackInTheWindow() const {
    return QApplication::activeWindow() == window_ && ShownPopup() == nullptr;
  }

  // The top-level window around the main view, set in SetUp and not owned here.
  QWidget* window_ = nullptr;
};

TEST_F(PopupsOnXTest, MentionPickerShowsAboveTheCaretAndDownReturnInsertsTheMention) {
  OpenGeneral();
  Type(QStringLiteral("@"));
  // The picker can exist before it has any height, so its geometry is read only once it is visible
  // and has some.
  ASSERT_TRUE(WaitFor([this] {
    SelectContactsViewController* const picker = Chat().contactsViewController();
    return picker && picker->view()->isVisible() && picker->view()->height() > 0;
  }));
  SelectContactsViewController& picker = *Chat().contactsViewController();
  // Down moves from the first user to the second, so there must be at least two and the expected
  // one is users()[1].
  ASSERT_GE(picker.users().size(), 2u);
  const QRect popup = GlobalRect(*picker.view());
  EXPECT_TRUE(Inside(popup, GlobalRect(*Chat().view()))) << "the whole popup shows";
  EXPECT_LE(popup.bottom(), Input().mapToGlobal(Input().cursorRect().topLeft()).y())
      << "above the caret";
  EXPECT_EQ(QApplication::focusWidget(), &Input()) << "typing goes on in the input";
  const QString second = QString::fromStdString(picker.users()[1]->displayName());
  // The sent form carries the user's ID and name, as in "[@u2|Ann]", while the input shows only
  // the name. Both are built now because the picker is gone after Return.
  const std::string token =
      "[@" + picker.users()[1]->userID() + "|" + picker.users()[1]->displayName() + "]";

  Keys({"Down", "Return"});
  ASSERT_TRUE(WaitFor([this] { return Chat().contactsViewController() == nullptr; }));
  // U+2068 and U+2069 are Unicode's isolate marks. They keep a right-to-left name from reordering
  // the text around it.
  EXPECT_TRUE(Input().toPlainText().startsWith(QStringLiteral("@\u2068") + second + QChar(0x2069)))
      << Input().toPlainText().toStdString();
  EXPECT_EQ(QApplication::focusWidget(), &Input());

  const size_t sent = SentGroupchats().size();
  Type(QStringLiteral("hi"));
  Keys({"Return"});
  const std::string body = NextSentBody(sent);
  EXPECT_NE(body.find(token), std::string::npos) << body;
  EXPECT_NE(body.find("hi"), std::string::npos) << body;
}

TEST_F(PopupsOnXTest, APickedEmojiClosesThePickerAndTheNextKeysReachTheInput) {
  OpenGeneral();
  QWidget& emojiButton = *Chat().view()->findChild<QWidget*>(QStringLiteral("_emojiButton"));
  Click(emojiButton);
  ASSERT_TRUE(WaitFor([] { return ShownPopup() != nullptr; }));
  QWidget* const popover = ShownPopup();
  EXPECT_LE(GlobalRect(*popover).bottom(), GlobalRect(emojiButton).top()) << "above the button";
  EmojiPageView* const page = popover->findChild<EmojiPageView*>();
  ASSERT_NE(page, nullptr);
  QAbstractButton* emoji = nullptr;
  // Takes the first button that can be clicked and has text, since that text is what the input
  // must show afterwards.
  for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
    if (button->isVisible() && !button->text().isEmpty()) {
      emoji = button;
      break;
    }
  }
  ASSERT_NE(emoji, nullptr);
  const QString picked = emoji->text();
  Click(*emoji);
  ASSERT_TRUE(WaitFor([this] { return FocusIsBackInTheWindow(); })) << "the picker stays open";
  EXPECT_EQ(QApplication::focusWidget(), &Input()) << Describe(QApplication::focusWidget());
  EXPECT_EQ(Input().toPlainText(), picked);

  const size_t sent = SentGroupchats().size();
  // Typed without another click into the input, which shows that closing the picker gave the
  // keyboard back.
  Type(QStringLiteral(" test"));
  Keys({"Return"});
  const std::string body = NextSentBody(sent);
  // " test" has 5 bytes, so a longer body means that something, the emoji, was sent in front of
  // it.
  EXPECT_GT(body.size(), std::string(" test").size()) << body;
  EXPECT_EQ(body.substr(body.size() - 5), " test") << body;
  EXPECT_TRUE(Input().toPlainText().isEmpty());
}

TEST_F(PopupsOnXTest, TheFileRowMenuOpensUnderItsButtonAndItsEntryOpensThePage) {
  OpenGeneral();
  Click(*Chat().view()->findChild<QWidget*>(QStringLiteral("_boxButton")));
  BoxDefaultCellView* row = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    row = Chat().view()->findChild<BoxDefaultCellView*>();
    return row && row->isVisible();
  }));
  // The pointer is sent to coordinates read once, so the row must have stopped moving before they
  // are taken.
  ASSERT_TRUE(WaitFor([&] { return PanelSettled(); }));
  // The row's buttons show while the pointer is over it.
  const QPoint over = row->mapToGlobal(row->rect().center());
  Xdotool({"mousemove", QString::number(over.x()), QString::number(over.y())});
  ASSERT_TRUE(WaitFor([&] { return row->moreButton()->isVisible(); }));
  // Has to be in place before the entry is clicked, as it collects the addresses the app opens.
  UrlSink sink;
  Click(*row->moreButton());
  ASSERT_TRUE(WaitFor([] { return qobject_cast<QMenu*>(ShownPopup()) != nullptr; }));
  auto* const menu = qobject_cast<QMenu*>(ShownPopup());
  EXPECT_TRUE(Inside(GlobalRect(*menu), window_->screen()->geometry()));
  // The button's bottom is its last row, so a menu directly under it starts one lower: 123 against
  // 124 is a difference of 1, within the 2 allowed.
  EXPECT_LE(std::abs(GlobalRect(*menu).top() - GlobalRect(*row->moreButton()).bottom()), 2);
  ASSERT_FALSE(menu->actions().isEmpty());
  ClickAt(*menu, menu->actionGeometry(menu->actions().front()).center());
  ASSERT_TRUE(WaitFor([&sink] { return !sink.opened.empty(); }));
  EXPECT_TRUE(sink.opened.front().toString().contains(QLatin1String("/files/")))
      << sink.opened.front().toString().toStdString();
  EXPECT_TRUE(WaitFor([this] { return FocusIsBackInTheWindow(); }));
}

TEST_F(PopupsOnXTest, EachChosenPresenceIsSentOnceAndMarkedWhenTheMenuOpensAgain) {
  QWidget& statusButton =
      *main_->tabBarController()->view()->findChild<QWidget*>(QStringLiteral("_userStatusButton"));
  // Gives null when no menu shows in time, which the callers assert on.
  const auto openMenu = [&statusButton]() -> QMenu* {
    Click(statusButton);
    WaitFor([] { return qobject_cast<QMenu*>(ShownPopup()) != nullptr; });
    return qobject_cast<QMenu*>(ShownPopup());
  };
  const auto marked = [](const QMenu& menu) {
    QStringList titles;
    for (const QAction* action : menu.actions()) {
      if (action->isChecked()) titles.append(action->iconText());
    }
    return titles;
  };
  const auto presences = [this] {
    size_t count = 0;
    for (const Json& event : service().Events()) {
      // The comparison counts as 1 or 0, so count grows only for presence stanzas.
      count += json::Text(event, "event") == "stanza" && json::Text(event, "name") == "presence";
    }
    return count;
  };
  QString previous = QStringLiteral("online");
  // The second "busy" picks the entry that is already marked: it must still send one presence and
  // stay marked. Each round expects the previous round's choice as the only mark, beginning with
  // "online".
  for (const char* choice : {"away", "busy", "busy", "online"}) {
    QMenu* const menu = openMenu();
    ASSERT_NE(menu, nullptr) << choice;
    EXPECT_TRUE(Inside(GlobalRect(*menu), window_->screen()->geometry()));
    EXPECT_EQ(marked(*menu), QStringList{previous}) << choice;
    const size_t before = presences();
    ASSERT_TRUE(ClickEntry(*menu, QLatin1String(choice))) << choice;
    ASSERT_TRUE(WaitFor([&] { return presences() == before + 1; })) << choice;
    EXPECT_TRUE(WaitFor([this] { return FocusIsBackInTheWindow(); })) << choice;
    previous = QLatin1String(choice);
  }
  QMenu* const last = openMenu();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(marked(*last), QStringList{"online"});
  Keys({"Escape"});
  EXPECT_TRUE(WaitFor([this] { return FocusIsBackInTheWindow(); }));
}

// A right click on the message input and on a one-line field opens its
// menu drawn inside the window beside the pointer; a click on Select All there
// selects the field's text and leaves the keyboard in it.
TEST_F(PopupsOnXTest, ARightClickOpensATextFieldsMenuAtThePointer) {
  OpenGeneral();
  Input().setPlainText(QStringLiteral("a draft"));
  QLineEdit* search = nullptr;
  for (BXKSearchField* const each : List().view()->findChildren<BXKSearchField*>()) {
    if (each->isVisible()) search = &each->searchTextField();
  }
  ASSERT_NE(search, nullptr) << "no conversation search field shows";
  search->setText(QStringLiteral("gen"));
  const auto selectedAll = [&](QWidget* field) {
    // For the input, the cursor's selected text is compared with the plain text. This works for a
    // one-line draft; over several lines Qt puts U+2029 in the selection where the plain text has
    // line feeds.
    return field == &Input() ? Input().textCursor().selectedText() == Input().toPlainText()
                             : search->selectedText() == search->text();
  };
  for (QWidget* const field : {static_cast<QWidget*>(&Input()), static_cast<QWidget*>(search)}) {
    SCOPED_TRACE(Describe(field));
    const QPoint at(8, 6);
    const QPoint global = field->mapToGlobal(at);
    Xdotool({"mousemove", QString::number(global.x()), QString::number(global.y()), "click", "3"});
    QMenu* menu = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (menu = ShownMenu()) != nullptr; })) << "no menu";
    // The menu is a child widget, so its position is in its parent's coordinates, and the pointer
    // is mapped to the window rather than to the screen for the comparison.
    EXPECT_FALSE(menu->isWindow());
    // Below the pointer, or above it where the window has no room below.
    const QPoint pointer = field->mapTo(window_, at);
    EXPECT_EQ(menu->x(), pointer.x());
    // With the pointer at y 700, a menu 100 high either starts at 700 or covers 600 to 699, which
    // ends one row above the pointer.
    EXPECT_TRUE(menu->y() == pointer.y() || menu->geometry().bottom() == pointer.y() - 1)
        << menu->y() << "+" << menu->height() << " for a pointer at " << pointer.y();
    QAction* selectAll = nullptr;
    for (QAction* const entry : menu->actions()) {
      if (EntryTitle(*entry) == QLatin1String("Select All")) selectAll = entry;
    }
    ASSERT_NE(selectAll, nullptr);
    ClickAt(*menu, menu->actionGeometry(selectAll).center());
    // The three conditions may come true at different moments, so they are awaited together.
    EXPECT_TRUE(WaitFor([&] { return !ShownMenu() && selectedAll(field) && field->hasFocus(); }))
        << "the keyboard is on " << Describe(QApplication::focusWidget());
  }
  search->clear();
  Input().clear();
}

// Neither at the screen's corner, as without a window manager, nor where a
// window manager would put it: over the window it was opened from.
TEST_F(PopupsOnXTest, TheJoinListOpensCentredOverTheMainWindow) {
  Click(*List().view()->findChild<QWidget*>(QStringLiteral("_menuAddButton")));
  ASSERT_TRUE(WaitFor([] { return qobject_cast<QMenu*>(ShownPopup()) != nullptr; }));
  auto* const menu = qobject_cast<QMenu*>(ShownPopup());
  // The title is looked up by its translation ID, so the entry is found in whatever language is
  // loaded.
  ASSERT_TRUE(ClickEntry(*menu, qtTrId("S_SESSION_JOIN_CHANNEL_MENU_TITLE")));
  auto* const list = WaitForSegue<JoinChannelViewController>(QStringLiteral("session2joinchannel"));
  ASSERT_NE(list, nullptr);
  QWidget* const opened = list->view()->window();
  ASSERT_NE(opened, window_);
  ASSERT_TRUE(
      WaitFor([opened] { return opened->windowHandle() && opened->windowHandle()->isExposed(); }));
  // A frame's title bar moves the centre by a few pixels; its corner by far more.
  const auto offCentre = [&] {
    // Adds the horizontal and vertical distance of the two centres: 15 and 20 off make 35, which
    // is within the 40 allowed.
    return (opened->frameGeometry().center() - window_->frameGeometry().center()).manhattanLength();
  };
  EXPECT_TRUE(WaitFor([&] { return offCentre() <= 40; }))
      << Describe(opened) << " over " << Describe(window_);
  opened->close();
}

TEST_F(PopupsOnXTest, EveryControlShowsAtTheMinimumSizeAndAt1280x800) {
  OpenGeneral();
  for (const QSize& size :
       {window_->minimumSizeHint().expandedTo(window_->minimumSize()), QSize(1280, 800)}) {
    window_->resize(size);
    // A window manager keeps the frame on the screen: the largest size may
    // come out a little smaller.
    WaitFor([&] { return window_->size() == size; });
    // Lets pending layout work finish, so that the controls are measured where they end up.
    DrainEvents();
    const QStringList cut = CutControls(*window_);
    EXPECT_TRUE(cut.isEmpty()) << size.width() << "x" << size.height() << ": "
                               << cut.join(QStringLiteral("; ")).toStdString();
  }
}

}  // namespace
}  // namespace brixo::test
