#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/channels/ChannelAddMemberViewController.h"
#include "app/channels/ChannelMembersViewController.h"
#include "app/channels/JoinListViewController.h"
#include "app/chat/ChatViewController.h"
#include "app/chat/EmojiPageView.h"
#include "app/chat/UploadFileChooser.h"
#include "app/files/UploadFileViewController.h"
#include "app/kit/BXKUtils.h"
#include "app/kit/CoveredControls.h"
#include "app/kit/ViewController/BXKNavigationController.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/kit/Views/BXKButton.h"
#include "app/kit/Views/BXKSearchField.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/Views/BXKTextView.h"
#include "app/sessions/SessionViewController.h"
#include "cocoa/Utils/BXCRuntime.h"
#include "tests/app/support/compositor_shot.h"
#include "tests/app/support/demo_walk_fixture.h"
#include "tests/app/support/drawn_title.h"
#include "tests/app/support/focus_return.h"
#include "tests/app/support/reading_place.h"
#include "tests/app/support/shown_menu.h"
#include "tests/app/support/tab_walk.h"
#include "tests/app/support/widget_pixels.h"
#include "tests/app/support/x_input.h"
#include "tests/support/test_environment.h"

// The keyboard and the composer's menu as a Wayland client of a Weston of
// its own (ctest label wayland). Where the compositor's seat is an X
// server's (DISPLAY set), xdotool's keys reach the program through it.
namespace brixo::test {
namespace {

bool HasRealKeyboard() { return qEnvironmentVariableIsSet("DISPLAY"); }

// Whether a pixel of a compositor picture went darker by much the same
// factor in each channel, as under a sheet's cover; nothing is told of
// one that was nearly black before.
std::optional<bool> Dimmed(QRgb before, QRgb after) {
  const int was = qRed(before) + qGreen(before) + qBlue(before);
  const int is = qRed(after) + qGreen(after) + qBlue(after);
  if (was < 60) return std::nullopt;
  return is <= was * 0.85 && is >= was * 0.3;
}

// The rows and columns of `area` holding at least `least` pixels for which
// `counts(before, after)` holds, as one rectangle.
QRect ExtentWhere(const QImage& before, const QImage& after, const QRect& area, int least,
                  const std::function<bool(QRgb, QRgb)>& counts) {
  std::vector<int> rows(area.height()), columns(area.width());
  for (int y = 0; y < area.height(); ++y) {
    const auto* const was = reinterpret_cast<const QRgb*>(before.constScanLine(area.top() + y));
    const auto* const is = reinterpret_cast<const QRgb*>(after.constScanLine(area.top() + y));
    for (int x = 0; x < area.width(); ++x) {
      if (counts(was[area.left() + x], is[area.left() + x])) {
        ++rows[y];
        ++columns[x];
      }
    }
  }
  const auto span = [least](const std::vector<int>& counts) {
    const auto full = [least](int count) { return count >= least; };
    const auto first = std::find_if(counts.begin(), counts.end(), full);
    const auto last = std::find_if(counts.rbegin(), counts.rend(), full);
    if (first == counts.end()) return std::pair(0, -1);
    return std::pair(int(first - counts.begin()), int(counts.rend() - last) - 1);
  };
  const auto [top, bottom] = span(rows);
  const auto [left, right] = span(columns);
  if (bottom < top || right < left) return {};
  return QRect(QPoint(area.left() + left, area.top() + top),
               QPoint(area.left() + right, area.top() + bottom));
}

// The rows and columns of `area` holding at least `least` pixels whose
// dimming between the two pictures is `dimmed`, as one rectangle.
QRect Extent(const QImage& before, const QImage& after, const QRect& area, int least, bool dimmed) {
  return ExtentWhere(before, after, area, least,
                     [dimmed](QRgb was, QRgb is) { return Dimmed(was, is) == dimmed; });
}

bool Changed(QRgb was, QRgb is) {
  return std::abs(qRed(was) - qRed(is)) + std::abs(qGreen(was) - qGreen(is)) +
             std::abs(qBlue(was) - qBlue(is)) >
         48;
}

// The mean colour of `area` of `image`.
QColor MeanColour(const QImage& image, const QRect& area) {
  double red = 0, green = 0, blue = 0;
  const QRect inside = area & image.rect();
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      red += qRed(pixel);
      green += qGreen(pixel);
      blue += qBlue(pixel);
    }
  }
  const double count = std::max(1, inside.width() * inside.height());
  return QColor(qRound(red / count), qRound(green / count), qRound(blue / count));
}

// Whether `shown` is `own` as drawn, or darker by `kept` in each channel.
bool ShowsColour(const QColor& own, const QColor& shown, double kept) {
  const auto near = [kept](int was, int is) { return std::abs(was * kept - is) <= 14; };
  return near(own.red(), shown.red()) && near(own.green(), shown.green()) &&
         near(own.blue(), shown.blue());
}

// A picture of the compositor once two in a row are the same.
QImage SettledShot() {
  QImage shot = CompositorShot();
  QImage previous;
  WaitFor([&] {
    previous = std::exchange(shot, CompositorShot());
    return !shot.isNull() && shot == previous;
  });
  return shot;
}

// Where the compositor shows `panel`, drawn inside `window` over a cover:
// in its pictures before and after, the part of the window not dimmed,
// and the dimmed window around it; empty rectangles until both show at
// their sizes (within a pixel or two).
struct DimmedAround {
  QRect window;
  QRect panel;
};
DimmedAround FindDrawnPanel(const QImage& before, const QWidget& window, const QWidget& panel) {
  const double scale = window.devicePixelRatio();
  const double slack = 2 * scale;
  const auto near = [slack, scale](const QSize& shown, const QSize& points) {
    return std::abs(shown.width() - points.width() * scale) <= slack &&
           std::abs(shown.height() - points.height() * scale) <= slack;
  };
  DimmedAround found;
  const bool shown = WaitFor([&] {
    const QImage after = CompositorShot();
    if (after.size() != before.size()) return false;
    const int least = qRound(24 * scale);
    found.window = Extent(before, after, after.rect(), least, true);
    found.panel =
        found.window.isEmpty() ? QRect() : Extent(before, after, found.window, least, false);
    return near(found.window.size(), window.size()) && near(found.panel.size(), panel.size());
  });
  return shown ? found : DimmedAround{};
}

// Whether the compositor's picture `shot` shows `panel` as it draws itself
// at `at` (in the picture's pixels): nearly all of its pixels alike there.
bool ShowsPanelAt(const QImage& shot, QWidget& panel, const QPoint& at);

// Whether `shot` shows `image` at `at`: nearly all of its pixels alike there.
bool ShowsImageAt(const QImage& shot, const QImage& image, const QPoint& at) {
  const QImage drawn = image.convertToFormat(QImage::Format_RGB32);
  const QRect place(at, drawn.size());
  if (drawn.isNull() || !shot.rect().contains(place)) return false;
  const QImage shown = shot.copy(place).convertToFormat(QImage::Format_RGB32);
  constexpr int kNear = 40;
  int alike = 0;
  for (int y = 0; y < drawn.height(); ++y) {
    const auto* const want = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
    const auto* const got = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
    for (int x = 0; x < drawn.width(); ++x) {
      alike += std::abs(qRed(want[x]) - qRed(got[x])) + std::abs(qGreen(want[x]) - qGreen(got[x])) +
                   std::abs(qBlue(want[x]) - qBlue(got[x])) <
               kNear;
    }
  }
  return alike >= drawn.width() * drawn.height() * 9 / 10;
}

bool ShowsPanelAt(const QImage& shot, QWidget& panel, const QPoint& at) {
  return ShowsImageAt(shot, panel.grab().toImage(), at);
}

// Presses a key through the compositor's seat, as xdotool names it.
bool PressThroughTheSeat(const QString& key) {
  Keys({key});
  return true;
}

class WaylandKeyboardTest : public DemoWalkTest {
 protected:
  BXKTextView& Input() const {
    return *Chat().view()->findChild<BXKTextView*>(QStringLiteral("_chatInputView"));
  }

  bool SignInWithTheInputFocused() {
    if (!SignInThroughTheScreens()) return false;
    QWidget* const window = Chat().view()->window();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) return false;
    Input().setFocus(Qt::OtherFocusReason);
    return WaitFor([this] { return Input().hasFocus(); });
  }

  // Signs in as SignInWithTheInputFocused does and opens the channel "c1".
  bool SignInToTheFirstChannel() {
    if (!SignInWithTheInputFocused()) return false;
    ClickConversation(QStringLiteral("c1"));
    return WaitFor([&] { return Chat().channelID() == QStringLiteral("c1"); });
  }

  void TearDown() override {
    UploadFileChooser::setChooser({});
    DemoWalkTest::TearDown();
  }

  // After sign-in the window still changes as the XMPP connection comes up,
  // presence and messages arrive and the list's reads land: a picture taken
  // before that is not the window the sheet will dim.
  bool WaitForTheSessionToSettle() {
    if (!WaitFor([this] { return List().connectionState() == BXCConnectionStateConnected; })) {
      return false;
    }
    const auto idle = std::make_shared<bool>(false);
    BXCWhenNetworkIdle([idle] { *idle = true; });
    return WaitFor([this, idle] { return *idle && !List().cacheReadOnItsWay(); });
  }

  // The outputs of the two-output compositor are lower than the window: it
  // is made to fit under the compositor's bar, so that the pictures hold
  // all of it. A seat's pointer rests on the compositor's bar, where no
  // window is: over the window its shape and the tooltips it raises would
  // change too.
  static bool ReadyForShots(QWidget& window) {
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    const int room = window.screen()->geometry().height() - 100;
    if (window.height() > room) {
      const QImage tall = SettledShot();
      window.resize(window.width(), std::max(room, window.minimumSizeHint().height()));
      if (!WaitFor([&] { return CompositorShot() != tall; })) return false;
    }
    if (HasRealKeyboard()) Xdotool({"mousemove", "1279", "10"});
    return true;
  }

  // The compositor's picture of `window` once the session has settled.
  QImage SettledPictureOf(QWidget& window) {
    if (!ReadyForShots(window) || !WaitForTheSessionToSettle()) return QImage();
    return SettledShot();
  }

  // Signed in, and the compositor's picture of the main window once the
  // session has settled; null on a failure on the way.
  QImage SignInAndPictureTheWindow() {
    if (!BXKUtils::isWaylandSession() || !SignInThroughTheScreens()) return QImage();
    QWidget& window = *Chat().view()->window();
    return SettledPictureOf(window);
  }

  // The sheet a pasted picture opens over the main window.
  UploadFileViewController* PasteAPicture() {
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(Qt::green);
    Chat().didPasteImage(Input(), picture);
    return WaitForSegue<UploadFileViewController>(QStringLiteral("chat2uploadfile"));
  }
};

TEST_F(WaylandKeyboardTest, CtrlPeriodOpensTheEmojiPicker) {
  if (!HasRealKeyboard()) GTEST_SKIP() << "the compositor has no seat to type on";
  ASSERT_TRUE(BXKUtils::isWaylandSession());
  ASSERT_TRUE(SignInWithTheInputFocused());
  Keys({"ctrl+period"});
  QPointer<EmojiPageView> page;
  ASSERT_TRUE(WaitFor([&page] {
    const QWidget* const focus = QApplication::focusWidget();
    page = focus ? qobject_cast<EmojiPageView*>(focus->parentWidget()) : nullptr;
    return page != nullptr;
  })) << "no picker";
  EXPECT_EQ(SegueCount(QStringLiteral("chat2emoji")), 1);
  // The picker stays and takes the keys: Right, then Return picks.
  Keys({"Right"});
  ASSERT_TRUE(WaitFor([&] { return !page || page->buttons().at(1)->hasFocus(); }));
  ASSERT_TRUE(page) << "the picker closed as it opened";
  const QString emoji = page->buttons().at(1)->text();
  Keys({"Return"});
  EXPECT_TRUE(WaitFor([&] { return Input().toPlainText() == emoji; }));
  EXPECT_TRUE(SignOut());
}

// With each side panel open, Tab stops only on what is drawn, never under
// the panel; Escape gives the keyboard back to the button that opened it.
// The keys go to the app itself, once the compositor's seat gave it the
// keyboard.
TEST_F(WaylandKeyboardTest, NothingUnderASidePanelTakesTheKeyboard) {
  if (!HasRealKeyboard()) GTEST_SKIP() << "the compositor has no seat to give the keyboard";
  ASSERT_TRUE(BXKUtils::isWaylandSession());
  ASSERT_TRUE(SignInToTheFirstChannel());
  QWidget& window = *Chat().view()->window();
  const auto tab = [] {
    QWidget* const focus = QApplication::focusWidget();
    if (!focus) return false;
    QTest::keyClick(focus, Qt::Key_Tab);
    return true;
  };
  for (const QString& opener : {QStringLiteral("_boxButton"), QStringLiteral("_membersButton")}) {
    SCOPED_TRACE(opener.toStdString());
    auto* const button = window.findChild<QPushButton*>(opener);
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitFor([&] { return button->hasFocus(); }));
    QTest::keyClick(button, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] {
      const QWidget* const focus = QApplication::focusWidget();
      return PanelSettled() && focus &&
             Chat().childNavigationController()->view()->isAncestorOf(focus);
    }));
    const QWidget& panel = *Chat().childNavigationController()->view();
    int stops = 0;
    bool reachedMessages = false;
    EXPECT_TRUE(TabAround(tab, [&](QWidget& focus) {
      ++stops;
      EXPECT_FALSE(CoveredControls::covers(panel, focus)) << Describe(&focus) << " is hidden";
      if (&focus == Chat().chatTableView()) reachedMessages = true;
    })) << "Tab did not come round";
    EXPECT_GT(stops, 2);
    EXPECT_TRUE(reachedMessages) << "the messages show beside the panel, Tab passed them by";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&] { return button->hasFocus(); }))
        << "the keyboard is on " << Describe(QApplication::focusWidget());
    ASSERT_TRUE(WaitFor([&] { return Chat().childNavigationController() == nullptr; }));
  }
  EXPECT_TRUE(SignOut());
}

// The message list keeps the message the keyboard is on, and where it
// shows, over a Tab round during which older rows went in above it.
TEST_F(WaylandKeyboardTest, TheMessageListKeepsItsReadingPlaceOverATabRound) {
  if (!HasRealKeyboard()) GTEST_SKIP() << "the compositor has no seat to give the keyboard";
  ASSERT_TRUE(SignInToTheFirstChannel());
  ASSERT_TRUE(SignInListingLanded());
  Input().setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(WaitFor([this] { return Input().hasFocus(); }));
  ExpectTabRoundKeepsTheReadingPlace(Chat(), service(), [](bool forward) {
    QWidget* const focus = QApplication::focusWidget();
    if (!focus) return false;
    QTest::keyClick(focus, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                    forward ? Qt::NoModifier : Qt::ShiftModifier);
    return true;
  });
  EXPECT_TRUE(SignOut());
}

// Every sheet and side panel of the conversation screen, closed by Escape,
// gives the keyboard back to the control that opened it: the sheets are
// drawn inside the window here.
TEST_F(WaylandKeyboardTest, SheetsAndPanelsGiveTheKeyboardBackToTheirOpener) {
  if (!HasRealKeyboard()) GTEST_SKIP() << "the compositor has no seat to give the keyboard";
  ASSERT_TRUE(SignInToTheFirstChannel());
  ExpectFocusReturns(ConversationSheetsAndPanels(Chat()), [](const QString& key) {
    QWidget* const focus = QApplication::focusWidget();
    if (!focus) return false;
    QTest::keyClick(focus, key == QStringLiteral("Return") ? Qt::Key_Return : Qt::Key_Escape);
    return true;
  });
  EXPECT_TRUE(SignOut());
}

// The sidebar's menus open drawn inside the window, with no window of their
// own for the compositor to place or to refuse a grab: each shows beside
// its button, inside the window, read as a menu named as its button. Seen
// in the compositor's pictures before and with it, the menu is all that
// changed, drawn as it draws itself, and nothing around it is dimmed.
TEST_F(WaylandKeyboardTest, TheSidebarMenusArePaintedInsideTheWindowBesideTheirButtons) {
  ASSERT_TRUE(BXKUtils::isWaylandSession());
  ASSERT_NE(SignInThroughTheScreens(), nullptr);
  QWidget& window = *Chat().view()->window();
  ASSERT_FALSE(SettledPictureOf(window).isNull()) << "no picture of the signed-in window";
  const double scale = window.devicePixelRatio();
  const auto inWindow = [&window](const QWidget& widget) {
    return QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size());
  };
  const struct {
    const char* button;
    bool under;
  } menus[] = {{"_menuAddButton", true}, {"_userStatusButton", false}};
  for (const auto& each : menus) {
    SCOPED_TRACE(each.button);
    auto* const button = window.findChild<QAbstractButton*>(QString::fromLatin1(each.button));
    ASSERT_NE(button, nullptr);
    button->click();
    QPointer<QMenu> menu;
    ASSERT_TRUE(WaitFor([&] { return (menu = ShownMenu()) != nullptr; })) << "no menu";
    EXPECT_FALSE(menu->isWindow()) << "a window the compositor places";
    EXPECT_EQ(menu->window(), &window);
    QAccessibleInterface* const face = QAccessible::queryAccessibleInterface(menu.data());
    EXPECT_EQ(face->role(), QAccessible::PopupMenu);
    EXPECT_EQ(face->text(QAccessible::Name), button->accessibleName());
    ASSERT_GE(face->childCount(), 2);
    EXPECT_EQ(face->child(0)->role(), QAccessible::MenuItem);
    const QRect placed = inWindow(*menu);
    const QRect opener = inWindow(*button);
    EXPECT_TRUE(window.rect().contains(placed));
    if (each.under) {
      EXPECT_EQ(placed.topLeft(), opener.bottomLeft() + QPoint(0, 1));
    } else {
      EXPECT_EQ(placed.topLeft(), opener.topRight() + QPoint(1, 0));
    }
    const auto near = [scale](const QSize& shown, const QSize& points) {
      return std::abs(shown.width() - points.width() * scale) <= 2 * scale &&
             std::abs(shown.height() - points.height() * scale) <= 2 * scale;
    };
    const QSize size = menu->size();
    const QImage drawn = menu->grab().toImage();
    menu->hide();
    ASSERT_TRUE(WaitFor([&] { return menu.isNull(); })) << "the menu goes as it closes";

    const int least = qRound(std::min(size.width(), size.height()) * scale / 2);
    // What changed from `from` to `to` starts with the menu, drawn in
    // `shown` at its width (a list under it may repaint its scroll bar).
    QRect changed;
    const auto menuAlone = [&](const QImage& from, const QImage& to, const QImage& shown) {
      if (from.size() != to.size()) return false;
      changed = ExtentWhere(from, to, to.rect(), least, Changed);
      return near(QSize(changed.width(), qRound(size.height() * scale)), size) &&
             ShowsImageAt(shown, drawn, changed.topLeft());
    };
    // The compositor's next settled picture after `previous`.
    const auto nextPicture = [](const QImage& previous) {
      return WaitFor([&] { return CompositorShot() != previous; }) ? SettledShot() : QImage();
    };
    // The menu opened and closed once, pictured before, with and after it:
    // whether the menu alone came and went. Something else of the window
    // may change meanwhile (a picture arriving late), and the next showing
    // is pictured then.
    QImage before;
    QImage with;
    QImage without;
    const auto comesAndGoesAlone = [&] {
      before = SettledShot();
      button->click();
      if (!WaitFor([&] { return (menu = ShownMenu()) != nullptr; })) return false;
      with = nextPicture(before);
      const bool came = menuAlone(before, with, with);
      menu->hide();
      if (!WaitFor([&] { return menu.isNull(); })) return false;
      without = nextPicture(with);
      return came && menuAlone(without, with, with);
    };
    bool alone = false;
    for (int showing = 0; showing < 3 && !alone; ++showing) alone = comesAndGoesAlone();
    ASSERT_TRUE(alone) << "the compositor shows a change of " << changed.width() << " x "
                       << changed.height() << ", not a menu of " << size.width() << " x "
                       << size.height();
    const QRect dimmed = Extent(without, with, with.rect(), qRound(24 * scale), true);
    EXPECT_TRUE(dimmed.isEmpty() || changed.contains(dimmed))
        << "dimmed: " << dimmed.width() << " x " << dimmed.height();
    const QString shots = qEnvironmentVariable("BRIXO_TEST_SHOTS");
    if (!shots.isEmpty()) {
      with.save(shots + "/menu-wayland-" + QString::fromLatin1(each.button) + ".png");
    }
  }
  EXPECT_TRUE(SignOut());
}

// The Add and Status menus from the keyboard alone: Return and Space open
// each on its first entry, Down walks it, Escape gives the keyboard back to
// its button, and Return on its second entry does what it says (the
// channels to join; away, sent once, the keyboard left on Status).
TEST_F(WaylandKeyboardTest, TheSidebarMenusOpenAndAreWalkedByKeyboard) {
  if (!HasRealKeyboard()) GTEST_SKIP() << "the compositor has no seat to type on";
  ASSERT_TRUE(SignInWithTheInputFocused());
  ExpectTheAddMenuWalksByKeyboard(List(), PressThroughTheSeat);
  auto& status =
      *Chat().view()->window()->findChild<QPushButton*>(QStringLiteral("_userStatusButton"));
  const auto presences = [this] {
    size_t count = 0;
    for (const Json& event : service().Events()) {
      count += json::Text(event, "event") == "stanza" && json::Text(event, "name") == "presence";
    }
    return count;
  };
  const size_t before = presences();
  ExpectTheMenuWalksByKeyboard(status, PressThroughTheSeat,
                               [&] { return presences() == before + 1 && status.hasFocus(); });
  EXPECT_TRUE(SignOut());
}

// The channels to join, a window of its own opened from the Add button,
// closed by Escape gives the keyboard back to that button.
TEST_F(WaylandKeyboardTest, TheWindowTheAddMenuOpensGivesTheKeyboardBack) {
  if (!HasRealKeyboard()) GTEST_SKIP() << "the compositor has no seat to type on";
  ASSERT_TRUE(SignInWithTheInputFocused());
  QWidget& add = List().menuAddButton();
  add.setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(WaitFor([&] { return add.hasFocus(); }));
  List().performSegue(QStringLiteral("session2joinchannel"));
  auto* const join = WaitForSegue<JoinListViewController>(QStringLiteral("session2joinchannel"));
  ASSERT_NE(join, nullptr);
  ASSERT_TRUE(WaitFor([&] { return join->view()->isAncestorOf(QApplication::focusWidget()); }));
  Keys({"Escape"});
  EXPECT_TRUE(WaitFor([&] { return add.hasFocus(); }))
      << "the keyboard is on " << Describe(QApplication::focusWidget());
  EXPECT_TRUE(SignOut());
}

// Tab walks the add-member sheet drawn inside its window as it shows,
// through every button: the side panel under it takes none of them.
TEST_F(WaylandKeyboardTest, TheAddMemberSheetTabsThroughEveryButtonAsItShows) {
  if (!HasRealKeyboard()) GTEST_SKIP() << "the compositor has no seat to type on";
  ASSERT_TRUE(SignInToTheFirstChannel());
  ExpectTheAddMemberSheetTabsAsItShows(Chat(), PressThroughTheSeat);
  EXPECT_TRUE(SignOut());
}

// A direct message opened from the member list takes the keyboard
// straight to its input.
TEST_F(WaylandKeyboardTest, ADirectMessageFromTheMemberListTakesTheKeyboardToItsInput) {
  if (!HasRealKeyboard()) GTEST_SKIP() << "the compositor has no seat to give the keyboard";
  ASSERT_TRUE(SignInToTheFirstChannel());
  ExpectADirectMessageFromTheMemberListTakesTheKeyboardToItsInput(Chat(), PressThroughTheSeat);
  EXPECT_TRUE(SignOut());
}

// The link question, a window of its own here, answered from the keyboard
// gives the keyboard back to the link that asked, and Tab goes on from there.
TEST_F(WaylandKeyboardTest, TheLinkQuestionGivesTheKeyboardBackToItsLink) {
  if (!HasRealKeyboard()) GTEST_SKIP() << "the compositor has no seat to give the keyboard";
  ASSERT_TRUE(SignInToTheFirstChannel());
  Deliver(ChannelStanza("two-links", "c1", "u2", kTwoAskingLinks));
  QWidget& window = *Chat().view()->window();
  const QImage before = SettledPictureOf(window);
  // The compositor would open a window of its own wherever it likes, and
  // untitled: the question is drawn inside the window, titled, beside the
  // link, the rest of the window dimmed. With BRIXO_TEST_SHOTS set to a
  // folder, the compositor's picture of it goes there.
  const auto inTheWindow = [&](QMessageBox& question, const QRect& link) {
    EXPECT_TRUE(WaitFor([&] { return question.isVisible(); }));
    ASSERT_FALSE(question.isWindow()) << "a window the compositor places";
    ASSERT_EQ(question.window(), &window);
    std::string untitled;
    EXPECT_TRUE(WaitFor([&] { return (untitled = TitleShownProblem(question)).empty(); }))
        << untitled;
    QWidget& panel = *question.parentWidget();
    const QRect drawn(panel.mapTo(&window, QPoint(0, 0)), panel.size());
    const QRect linkInWindow(window.mapFromGlobal(link.topLeft()), link.size());
    EXPECT_TRUE(window.rect().contains(drawn));
    const int gap = std::min(std::abs(drawn.top() - linkInWindow.bottom()),
                             std::abs(linkInWindow.top() - drawn.bottom()));
    EXPECT_LE(gap, question.fontMetrics().height() * 2) << "the question is far from the link";
    EXPECT_FALSE(drawn.intersects(linkInWindow)) << "the question hides the link";
    // Painted so, where it stands in the window dimmed around it (the keys
    // before it may have scrolled the messages since the first picture).
    EXPECT_TRUE(WaitFor([&] {
      const QImage after = CompositorShot();
      const double scale = window.devicePixelRatio();
      const QRect dimmed = after.size() == before.size()
                               ? Extent(before, after, after.rect(), qRound(24 * scale), true)
                               : QRect();
      return !dimmed.isEmpty() &&
             ShowsPanelAt(after, panel, dimmed.topLeft() + drawn.topLeft() * scale);
    })) << "the compositor does not show the question where it stands in the window";
    const QString shots = qEnvironmentVariable("BRIXO_TEST_SHOTS");
    if (!shots.isEmpty()) SettledShot().save(shots + "/link-question-wayland.png");
  };
  ExpectTheLinkQuestionGivesTheKeyboardBack(Chat(), PressThroughTheSeat, inTheWindow);
  EXPECT_TRUE(SignOut());
}

// The composer's menu opened at the foot of the window, where the screen
// (as the program sees it) has room below but the window has none: drawn
// inside the window, it opens above the pointer there.
TEST_F(WaylandKeyboardTest, TheComposersMenuStaysInsideItsWindow) {
  ASSERT_TRUE(BXKUtils::isWaylandSession());
  ASSERT_NE(SignInThroughTheScreens(), nullptr);
  QWidget& window = *Chat().view()->window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  BXKTextView& input = Input();
  QWidget& field = *input.viewport();

  QPointer<QMenu> menu;
  const auto openAt = [&](const QPoint& at) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, field.mapToGlobal(at));
    QApplication::sendEvent(&field, &event);
    EXPECT_TRUE(WaitFor([&] { return (menu = ShownMenu()) != nullptr; }));
  };
  const auto close = [&] {
    if (menu) menu->hide();
    EXPECT_TRUE(WaitFor([] { return ShownMenu() == nullptr; }));
  };

  // A picture of the menu asked for holds the whole window.
  const QString shots = qEnvironmentVariable("BRIXO_TEST_SHOTS");
  QImage before;
  if (!shots.isEmpty()) {
    ASSERT_TRUE(ReadyForShots(window));
    before = SettledShot();
  }
  openAt(QPoint(10, 10));
  ASSERT_TRUE(menu);
  const int height = menu->height();
  if (!shots.isEmpty()) {
    EXPECT_TRUE(WaitFor([&] { return CompositorShot() != before; })) << "the menu is not drawn";
    SettledShot().save(shots + "/composer-menu-wayland.png");
  }
  close();
  // The lowest point from which the menu would open downwards on a screen
  // whose bottom were the window's, and one where the screen has room.
  const int fieldBottom = field.mapTo(&window, QPoint(0, field.height() - 1)).y();
  for (const int fromBottom : {height / 2, 1}) {
    SCOPED_TRACE(fromBottom);
    const int y =
        std::min(fieldBottom, window.height() - fromBottom) - field.mapTo(&window, QPoint()).y();
    openAt(QPoint(10, std::max(0, y)));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->parentWidget(), &window);
    EXPECT_TRUE(window.rect().contains(menu->geometry()))
        << "menu at " << menu->y() << "+" << menu->height() << " in a window of "
        << window.height();
    close();
  }
  EXPECT_TRUE(SignOut());
}

// The menus of the message input and of a one-line field, opened from the
// keyboard alone (the Menu key, Shift+F10) through the compositor's seat:
// each stays open on its first entry, Down walks it, Escape gives the
// keyboard back to its field. Paste and Select All, chosen by Down and
// Return, act on the input.
TEST_F(WaylandKeyboardTest, TheTextFieldsMenusOpenAndAreWalkedByKeyboard) {
  if (!HasRealKeyboard()) GTEST_SKIP() << "the compositor has no seat to type on";
  ASSERT_TRUE(SignInToTheFirstChannel());
  QWidget* search = nullptr;
  for (BXKSearchField* const each : List().view()->findChildren<BXKSearchField*>()) {
    if (each->isVisible()) search = &each->searchTextField();
  }
  ASSERT_NE(search, nullptr) << "no conversation search field shows";
  QPointer<QMenu> menu;
  const auto opens = [&](QWidget& field, const QString& key) {
    field.setFocus(Qt::OtherFocusReason);
    if (!WaitFor([&] { return field.hasFocus(); })) return false;
    Keys({key});
    return WaitFor([&] { return (menu = ShownMenu()) != nullptr && menu->hasFocus(); });
  };
  // Down until the entry titled `title` is the active one.
  const auto walkTo = [&](const QString& title) {
    for (qsizetype step = 0; menu && step <= menu->actions().size(); ++step) {
      const QPointer<QAction> was = menu->activeAction();
      if (was && EntryTitle(*was) == title) return true;
      Keys({QStringLiteral("Down")});
      if (!WaitFor([&] { return !menu || menu->activeAction() != was; })) return false;
    }
    return false;
  };
  const struct {
    QWidget* field;
    const char* key;
  } askings[] = {
      {&Input(), "Menu"}, {&Input(), "shift+F10"}, {search, "Menu"}, {search, "shift+F10"}};
  // Text in each field and on the clipboard, for entries to walk.
  QApplication::clipboard()->setText(QStringLiteral("pasted by the menu"));
  Input().setPlainText(QStringLiteral("a draft"));
  qobject_cast<QLineEdit*>(search)->setText(QStringLiteral("gen"));
  for (const auto& asking : askings) {
    SCOPED_TRACE(std::string(asking.field->metaObject()->className()) + " by " + asking.key);
    ASSERT_TRUE(opens(*asking.field, QString::fromLatin1(asking.key))) << "no menu";
    EXPECT_FALSE(menu->isWindow());
    QAction* const first = menu->activeAction();
    ASSERT_NE(first, nullptr);
    Keys({QStringLiteral("Down")});
    EXPECT_TRUE(WaitFor([&] { return !menu || menu->activeAction() != first; }));
    ASSERT_TRUE(menu) << "the menu closed as it opened";
    Keys({QStringLiteral("Escape")});
    EXPECT_TRUE(WaitFor([&] { return menu.isNull() && asking.field->hasFocus(); }))
        << "the keyboard is on " << Describe(QApplication::focusWidget());
  }

  qobject_cast<QLineEdit*>(search)->clear();
  BXKTextView& input = Input();
  input.clear();
  ASSERT_TRUE(opens(input, QStringLiteral("Menu")));
  ASSERT_TRUE(walkTo(QStringLiteral("Paste")));
  Keys({QStringLiteral("Return")});
  EXPECT_TRUE(WaitFor([&] { return input.toPlainText() == QStringLiteral("pasted by the menu"); }))
      << input.toPlainText().toStdString();
  ASSERT_TRUE(opens(input, QStringLiteral("Menu")));
  ASSERT_TRUE(walkTo(QStringLiteral("Select All")));
  Keys({QStringLiteral("Return")});
  EXPECT_TRUE(WaitFor([&] {
    return input.hasFocus() && input.textCursor().selectedText() == input.toPlainText();
  }));
  input.clear();
  EXPECT_TRUE(SignOut());
}

// The compositor places a window where it likes, a dialog too: the sheet
// is drawn inside its window, centred over it, the rest of the window
// dimmed under it. Seen in the compositor's own pictures, before the sheet
// and with it: the dimmed part is the window, the part not dimmed the sheet.
TEST_F(WaylandKeyboardTest, TheUploadSheetIsPaintedCentredOverTheMainWindow) {
  const QImage before = SignInAndPictureTheWindow();
  ASSERT_FALSE(before.isNull()) << "no picture of the signed-in window";
  QWidget& window = *Chat().view()->window();
  UploadFileViewController* const sheet = PasteAPicture();
  ASSERT_NE(sheet, nullptr);
  QWidget& panel = *sheet->windowController()->window();
  // Read as the sheet it was as a window of its own.
  QAccessibleInterface* const face = QAccessible::queryAccessibleInterface(&panel);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->role(), QAccessible::Dialog);
  EXPECT_EQ(face->text(QAccessible::Name), qtTrId("S_ACCESSIBLE_UPLOAD_SHEET"));
  const double scale = window.devicePixelRatio();
  const double slack = 2 * scale;
  // The compositor shows the sheet once it has the window's next frame; a
  // loaded machine may show a few frames on the way.
  const DimmedAround shown = FindDrawnPanel(before, window, panel);
  const QRect& dimmed = shown.window;
  const QRect& drawn = shown.panel;
  ASSERT_FALSE(drawn.isEmpty()) << "no window of " << window.width() << " x " << window.height()
                                << " dimmed around a sheet of " << panel.width() << " x "
                                << panel.height() << ": " << dimmed.width() << " x "
                                << dimmed.height();
  const QPointF off = QRectF(drawn).center() - QRectF(dimmed).center();
  EXPECT_LE(std::abs(off.x()), slack) << "sheet " << drawn.x() << "+" << drawn.width()
                                      << " in a window " << dimmed.x() << "+" << dimmed.width();
  EXPECT_LE(std::abs(off.y()), slack) << "sheet " << drawn.y() << "+" << drawn.height()
                                      << " in a window " << dimmed.y() << "+" << dimmed.height();
  sheet->windowController()->close();
  EXPECT_TRUE(SignOut());
}

// The upload's file chooser would be a window the compositor places where
// it likes, off the window's edge even: it is drawn inside the window,
// titled, the window dimmed around it. Cancelled, it chooses nothing.
TEST_F(WaylandKeyboardTest, TheFileChooserIsPaintedInsideTheMainWindow) {
  const QImage before = SignInAndPictureTheWindow();
  ASSERT_FALSE(before.isNull()) << "no picture of the signed-in window";
  QWidget& window = *Chat().view()->window();
  window.findChild<QPushButton*>(QStringLiteral("_uploadButton"))->click();
  QPointer<QFileDialog> chooser;
  ASSERT_TRUE(WaitFor([&] {
    chooser = window.findChild<QFileDialog*>();
    return chooser && chooser->isVisible();
  }));
  ASSERT_FALSE(chooser->isWindow()) << "a window the compositor places";
  const QPointer<QWidget> panel = chooser->parentWidget();
  EXPECT_TRUE(window.rect().contains(QRect(panel->mapTo(&window, QPoint(0, 0)), panel->size())));
  std::string untitled;
  EXPECT_TRUE(WaitFor([&] { return (untitled = TitleShownProblem(*chooser)).empty(); }))
      << untitled;
  EXPECT_FALSE(FindDrawnPanel(before, window, *panel).panel.isEmpty())
      << "the compositor shows no chooser of " << panel->width() << " x " << panel->height()
      << " inside the dimmed window";
  const QString shots = qEnvironmentVariable("BRIXO_TEST_SHOTS");
  if (!shots.isEmpty()) SettledShot().save(shots + "/file-chooser-wayland.png");
  chooser->reject();
  EXPECT_TRUE(WaitFor([&] { return !chooser || !chooser->isVisible(); }));
  EXPECT_TRUE(!panel || !panel->isVisible());
  EXPECT_EQ(SegueCount(QStringLiteral("chat2uploadfile")), 0);
  EXPECT_TRUE(SignOut());
}

// A sheet drawn over a side panel leaves the avatars of the panel beside it
// drawn under its cover, dimmed as the rest, and drawn as they are once it
// closed. Seen in the compositor's pictures, where the window is the part
// the cover dimmed; each avatar shows the colour it draws itself in.
TEST_F(WaylandKeyboardTest, AvatarsStayPaintedBesideASheet) {
  ASSERT_TRUE(BXKUtils::isWaylandSession());
  ASSERT_NE(SignInThroughTheScreens(), nullptr);
  QWidget& window = *Chat().view()->window();
  ASSERT_TRUE(ReadyForShots(window));
  // Wide enough that the sheet, centred over the window, leaves the
  // panel's avatars beside it.
  const int wide = 1100;
  if (window.width() < wide) {
    window.resize(wide, window.height());
    ASSERT_TRUE(WaitFor([&] { return window.width() == wide; }));
  }
  ClickConversation(QStringLiteral("c1"));
  ASSERT_TRUE(WaitFor([&] { return Chat().channelID() == QStringLiteral("c1"); }));
  window.findChild<QPushButton*>(QStringLiteral("_membersButton"))->click();
  ChannelMembersViewController* members = nullptr;
  QList<QLabel*> avatars;
  ASSERT_TRUE(WaitFor([&] {
    const BXKNavigationController* const panel = Chat().childNavigationController();
    members =
        panel ? qobject_cast<ChannelMembersViewController*>(panel->topViewController()) : nullptr;
    avatars.clear();
    for (QLabel* const avatar : members&& PanelSettled() ? members->view()->findChildren<QLabel*>(
                                                               QStringLiteral("avatarImageView"))
                                                         : QList<QLabel*>()) {
      if (avatar->isVisible() && !avatar->pixmap().isNull()) avatars.push_back(avatar);
    }
    return avatars.size() >= 2;
  })) << "no avatars in the member list";
  ASSERT_TRUE(WaitForTheSessionToSettle());
  const QImage before = SettledShot();
  ASSERT_FALSE(before.isNull()) << "the compositor gave no picture";

  members->performSegue(members->kMembersToAddMemberSegue, members);
  auto* const sheet =
      WaitForSegue<ChannelAddMemberViewController>(QStringLiteral("memners2addmemer"));
  ASSERT_NE(sheet, nullptr);
  const QWidget& panel = *sheet->windowController()->window();
  const double scale = window.devicePixelRatio();
  const auto inWindow = [&window](const QWidget& widget) {
    return QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size());
  };
  // The middle of an avatar, inside its rounded corners, in a picture
  // whose window starts at `windowAt`.
  const auto middleOf = [&](const QLabel& avatar, const QPoint& windowAt) {
    const QRect middle = inWindow(avatar).adjusted(6, 6, -6, -6);
    return QRect(windowAt + middle.topLeft() * scale, middle.size() * scale);
  };
  std::vector<std::pair<QLabel*, QColor>> beside;
  for (QLabel* const avatar : avatars) {
    if (inWindow(*avatar).intersects(inWindow(panel))) continue;
    const QImage own = RenderOwnPixels(*avatar);
    beside.emplace_back(avatar, MeanColour(own, own.rect().adjusted(6, 6, -6, -6)));
  }
  ASSERT_GE(beside.size(), 2u) << "the sheet covers the avatars";
  QRect dimmed;
  std::string report;
  // Avatars past the screen's edge (the two outputs are narrower than the
  // window) are not seen.
  int seen = 0;
  const auto reportColours = [&](const QImage& shot, double kept) {
    report.clear();
    seen = 0;
    for (const auto& [avatar, own] : beside) {
      const QRect middle = middleOf(*avatar, dimmed.topLeft());
      if (!shot.rect().contains(middle)) continue;
      ++seen;
      const QColor shown = MeanColour(shot, middle);
      if (!ShowsColour(own, shown, kept))
        report += " " + own.name().toStdString() + " as " + shown.name().toStdString();
    }
    return report.empty();
  };
  // The cover keeps this much of what it covers.
  double kept = 0;
  EXPECT_TRUE(WaitFor([&] {
    const QImage covered = CompositorShot();
    if (covered.size() != before.size()) return false;
    dimmed = Extent(before, covered, covered.rect(), qRound(24 * scale), true);
    // The window may reach past the screen's edge: what shows of it is dimmed.
    if (dimmed.width() < window.width() * scale / 2) return false;
    // The sheet's cover over the list of conversations.
    const QRect list = inWindow(List().view()->window() == &window ? *List().view() : window);
    const QRect sample(dimmed.topLeft() + list.center() * scale, QSize(4, 4));
    const QColor was = MeanColour(before, sample);
    const QColor is = MeanColour(covered, sample);
    kept = was.value() > 0 ? double(is.value()) / was.value() : 0;
    return reportColours(covered, kept);
  })) << "avatars beside the sheet not drawn under its cover (drawn as shown):"
      << report;
  if (seen == 0) {
    sheet->windowController()->close();
    EXPECT_TRUE(SignOut());
    GTEST_SKIP() << "the avatars beside the sheet are off the screen";
  }

  sheet->windowController()->close();
  EXPECT_TRUE(WaitFor([&] { return reportColours(CompositorShot(), 1); }))
      << "avatars not drawn after the sheet (drawn as shown):" << report;
  EXPECT_TRUE(SignOut());
}

// With the sheet open, Tab walks its controls alone and a click on the
// window's own controls reaches nothing; Escape closes it and gives the
// keyboard back to the button that opened it.
TEST_F(WaylandKeyboardTest, TheUploadSheetKeepsTheKeyboardAndThePointerToItself) {
  if (!HasRealKeyboard()) GTEST_SKIP() << "the compositor has no seat to give the keyboard";
  ASSERT_TRUE(SignInWithTheInputFocused());
  const QString folder = QString::fromStdString(MakeTempDir("sheet"));
  QFile file(folder + QStringLiteral("/notes.txt"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("notes");
  file.close();
  UploadFileChooser::setChooser(
      [&](QWidget*, UploadFileChooser::Chosen chosen) { chosen(file.fileName(), folder); });
  QWidget& window = *Chat().view()->window();
  auto* const opener = window.findChild<QPushButton*>(QStringLiteral("_uploadButton"));
  opener->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(WaitFor([&] { return opener->hasFocus(); }));
  QTest::keyClick(opener, Qt::Key_Return);
  UploadFileViewController* const sheet =
      WaitForSegue<UploadFileViewController>(QStringLiteral("chat2uploadfile"));
  ASSERT_NE(sheet, nullptr);
  const QPointer<QWidget> panel = sheet->windowController()->window();
  ASSERT_TRUE(WaitFor([&] { return panel->isAncestorOf(QApplication::focusWidget()); }));

  int stops = 0;
  EXPECT_TRUE(TabAround(
      [] {
        QWidget* const focus = QApplication::focusWidget();
        if (focus) QTest::keyClick(focus, Qt::Key_Tab);
        return focus != nullptr;
      },
      [&](QWidget& focus) {
        ++stops;
        EXPECT_TRUE(panel->isAncestorOf(&focus)) << Describe(&focus) << " is outside the sheet";
      }))
      << "Tab did not come round";
  EXPECT_GE(stops, 3) << "the name field, Cancel and Upload";

  auto* const members = window.findChild<QPushButton*>(QStringLiteral("_membersButton"));
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                    members->mapTo(&window, members->rect().center()));
  EXPECT_EQ(Chat().childNavigationController(), nullptr) << "the click opened the members";
  EXPECT_TRUE(panel->isAncestorOf(QApplication::focusWidget()));

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_TRUE(WaitFor([&] { return opener->hasFocus(); }))
      << "the keyboard is on " << Describe(QApplication::focusWidget());
  EXPECT_TRUE(!panel || !panel->isVisible());
  EXPECT_TRUE(SignOut());
}

}  // namespace
}  // namespace brixo::test
