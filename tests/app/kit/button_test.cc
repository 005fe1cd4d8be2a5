/*
 * Checks which image a BXKButton shows as it is hovered, pressed, selected and disabled, how it
 * paints that image, and which clicks run its target. Most image rules are written as a table of
 * scenarios, whose steps act on one button and name the image expected after each. Those steps
 * send events straight to the button, while a separate test moves the pointer through a shown
 * window. The last test covers ordinary Qt buttons instead: Return and Enter must press the one
 * that has the focus.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/kit/Views/BXKButton.h"
#include "tests/app/support/app_test.h"
#include "tests/app/support/widget_pixels.h"

namespace {

using brixo::test::InkBounds;
using brixo::test::RenderOwnPixels;

// A new QPixmap has undefined contents until it is filled.
QPixmap Filled(const QColor& color, QSize size = {10, 10}) {
  QPixmap pixmap(size);
  pixmap.fill(color);
  return pixmap;
}

// One picture per state, told apart by their colours.
struct Images {
  // Each pixmap is created separately and so has its own cache key, which nameOf goes by. Names
  // hold just within one Images object: another one has the same colours but other keys.
  QPixmap normal = Filled(Qt::gray);
  QPixmap hovered = Filled(Qt::cyan);
  QPixmap selected = Filled(Qt::blue);
  QPixmap alternate = Filled(Qt::black);
  QPixmap disabled = Filled(Qt::lightGray);
  QPixmap other = Filled(Qt::magenta);
  QPixmap another = Filled(Qt::yellow);

  // The name of the picture the button shows: "none" for an empty one.
  std::string nameOf(const QPixmap& shown) const {
    // An empty pixmap has to be caught first, or it would come out as "unknown" below.
    if (shown.isNull()) return "none";
    // Copies of a pixmap share its cache key until one of them is changed, so a match means the
    // button still holds the picture it was given. A scaled or repainted one would come out as
    // "unknown".
    const std::map<qint64, std::string> names = {
        {normal.cacheKey(), "normal"},     {hovered.cacheKey(), "hovered"},
        {selected.cacheKey(), "selected"}, {alternate.cacheKey(), "alternate"},
        {disabled.cacheKey(), "disabled"}, {other.cacheKey(), "other"},
        {another.cacheKey(), "another"},
    };
    const auto found = names.find(shown.cacheKey());
    return found == names.end() ? "unknown" : found->second;
  }
};

// Events as the window system hands them to the button, one at a time.
void Enter(BXKButton& button) {
  // The point (2, 2) lies inside the buttons used here. sendEvent delivers before it returns, so
  // the event can live on the stack and the image can be checked straight away.
  QEnterEvent event(QPointF(2, 2), QPointF(2, 2), button.mapToGlobal(QPointF(2, 2)));
  QApplication::sendEvent(&button, &event);
}

void Leave(BXKButton& button) {
  QEvent event(QEvent::Leave);
  QApplication::sendEvent(&button, &event);
}

void Mouse(BXKButton& button, QEvent::Type type, Qt::MouseButton which) {
  const QPointF at(2, 2);
  // Qt reports the buttons that are down after the event: a press includes its own button, a
  // release no longer does.
  const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? which : Qt::NoButton;
  QMouseEvent event(type, at, at, button.mapToGlobal(at), which, held, Qt::NoModifier);
  QApplication::sendEvent(&button, &event);
}

void Press(BXKButton& button) { Mouse(button, QEvent::MouseButtonPress, Qt::LeftButton); }
void Release(BXKButton& button) { Mouse(button, QEvent::MouseButtonRelease, Qt::LeftButton); }

// One action on the button and the name, as given by Images::nameOf, of the image it must show
// afterwards.
struct Step {
  std::string what;
  std::function<void(BXKButton&, const Images&)> act;
  std::string shows;
};

// Steps run in order on a single button, so each starts from the state the one before it left.
struct Scenario {
  std::string name;
  std::vector<Step> steps;
};

const auto kEnter = [](BXKButton& b, const Images&) { Enter(b); };
const auto kLeave = [](BXKButton& b, const Images&) { Leave(b); };
const auto kPress = [](BXKButton& b, const Images&) { Press(b); };
const auto kRelease = [](BXKButton& b, const Images&) { Release(b); };
const auto kSelect = [](BXKButton& b, const Images&) { b.setSelected(true); };
const auto kUnselect = [](BXKButton& b, const Images&) { b.setSelected(false); };

// Takes a pointer to a member rather than a pixmap, so the tables can be built before any Images
// exists; the picture is looked up when the step runs. The state may be several bits joined
// together.
auto Give(QPixmap Images::*image, BXKControlState state) {
  return [image, state](BXKButton& b, const Images& images) { b.setImage(images.*image, state); };
}

// The full set: normal, hovered, selected and alternate.
std::vector<Step> WithAllImages(std::vector<Step> then) {
  // These four steps are checked like any others: the normal image must stay on show while the
  // other slots are filled. The scenario's own steps follow them.
  std::vector<Step> steps = {
      {"normal", Give(&Images::normal, BXKControlStateNormal), "normal"},
      {"hovered", Give(&Images::hovered, BXKControlStateHovered), "normal"},
      {"selected", Give(&Images::selected, BXKControlStateSelected), "normal"},
      {"alternate", Give(&Images::alternate, BXKControlStateHighlighted), "normal"},
  };
  steps.insert(steps.end(), then.begin(), then.end());
  return steps;
}

// A normal image appears, or is cleared away, at once when the button is at rest, whereas a new
// hovered or selected image shows at the next event that calls for it. A selected button without a
// selected image shows nothing rather than falling back to the normal one. A press shows the
// alternate image even on a selected button, and the release goes back to the selected one.
TEST(BXKButtonTest, ShownImageFollowsTheStateTable) {
  // While the normal slot is empty, the first image shown fills it. With a hovered image alone,
  // "enter" shows it and makes it normal, so "leave" still shows it; after "clear normal", a press
  // does the same with the alternate image. States are bits: 17 is normal and hovered together and
  // fills both slots in one call. Bits that name no state are ignored, so 32 stores nothing, while
  // normal with 32 added still stores the normal image.
  const std::vector<Scenario> scenarios = {
      {"only a hovered image",
       {{"given", Give(&Images::hovered, BXKControlStateHovered), "none"},
        {"enter", kEnter, "hovered"},
        {"leave: hovered became the normal image", kLeave, "hovered"},
        {"release", kRelease, "hovered"}}},
      {"normal and hovered at once",
       {{"given as 17", Give(&Images::other, BXKControlStateNormal | BXKControlStateHovered),
         "other"},
        {"a new normal image", Give(&Images::normal, BXKControlStateNormal), "normal"},
        {"enter", kEnter, "other"},
        {"leave", kLeave, "normal"}}},
      {"new images wait for the next event",
       WithAllImages({{"enter", kEnter, "hovered"},
                      {"new hovered", Give(&Images::other, BXKControlStateHovered), "hovered"},
                      {"new selected", Give(&Images::another, BXKControlStateSelected), "hovered"},
                      {"leave", kLeave, "normal"},
                      {"enter", kEnter, "other"},
                      {"select", kSelect, "another"}})},
      {"selected without a selected image",
       {{"normal", Give(&Images::normal, BXKControlStateNormal), "normal"},
        {"select", kSelect, "none"},
        {"enter", kEnter, "none"},
        {"unselect", kUnselect, "normal"}}},
      {"selection pins the image against hovering",
       WithAllImages({{"select", kSelect, "selected"},
                      {"enter", kEnter, "selected"},
                      {"leave", kLeave, "selected"},
                      {"unselect", kUnselect, "normal"}})},
      {"a press shows the alternate image, selected or not",
       WithAllImages({{"enter", kEnter, "hovered"},
                      {"press", kPress, "alternate"},
                      {"release over it", kRelease, "hovered"},
                      {"select", kSelect, "selected"},
                      {"press", kPress, "alternate"},
                      {"release", kRelease, "selected"}})},
      {"release without a hovered image",
       {{"normal", Give(&Images::normal, BXKControlStateNormal), "normal"},
        {"alternate", Give(&Images::alternate, BXKControlStateHighlighted), "normal"},
        {"press", kPress, "alternate"},
        {"release", kRelease, "normal"}}},
      {"no alternate image: pressing changes nothing",
       {{"normal", Give(&Images::normal, BXKControlStateNormal), "normal"},
        {"press", kPress, "normal"},
        {"release", kRelease, "normal"}}},
      {"release when selected without a selected image",
       WithAllImages(
           {{"cleared",
             [](BXKButton& b, const Images&) { b.setImage(QPixmap(), BXKControlStateSelected); },
             "normal"},
            {"select", kSelect, "none"},
            {"press", kPress, "alternate"},
            {"release", kRelease, "none"}})},
      {"the disabled image is kept but never shown",
       WithAllImages(
           {{"disabled", Give(&Images::disabled, BXKControlStateDisabled), "normal"},
            {"disable", [](BXKButton& b, const Images&) { b.setEnabled(false); }, "normal"},
            {"enable and enter",
             [](BXKButton& b, const Images&) {
               // Both calls make up one step, so the check sees just the result: after being
               // disabled, the button takes up hovering again.
               b.setEnabled(true);
               Enter(b);
             },
             "hovered"}})},
      {"state 0 and unknown bits store nothing",
       {{"state 0", Give(&Images::other, 0), "none"},
        {"unknown bits", Give(&Images::other, 32 | 64 | 0x80000000u), "none"},
        {"enter", kEnter, "none"},
        {"normal among unknown bits", Give(&Images::normal, BXKControlStateNormal | 32),
         "normal"}}},
      {"an empty image clears its slot",
       WithAllImages(
           {{"clear hovered",
             [](BXKButton& b, const Images&) { b.setImage(QPixmap(), BXKControlStateHovered); },
             "normal"},
            {"enter", kEnter, "normal"},
            {"clear normal",
             [](BXKButton& b, const Images&) { b.setImage(QPixmap(), BXKControlStateNormal); },
             "none"},
            {"the next image shown becomes normal", kPress, "alternate"},
            {"leave", kLeave, "alternate"}})},
      {"the plain setter: the first image becomes normal",
       {{"set", [](BXKButton& b, const Images& i) { b.setImage(i.other); }, "other"},
        {"set again", [](BXKButton& b, const Images& i) { b.setImage(i.hovered); }, "hovered"},
        {"leave", kLeave, "other"}}},
  };
  // One set serves the whole table, because the names depend on these very pixmaps.
  const Images images;
  for (const Scenario& scenario : scenarios) {
    // A new button for each scenario keeps its images, selection and hovering out of the next one.
    BXKButton button;
    // Large enough to hold the point (2, 2) at which the events are sent.
    button.resize(30, 30);
    for (const Step& step : scenario.steps) {
      step.act(button, images);
      EXPECT_EQ(images.nameOf(button.image()), step.shows) << scenario.name << ": " << step.what;
    }
  }
}

// addTarget replaces the target set before. The second left click therefore raises second to 1 and
// leaves first at 1, where two kept targets would have made first 2.
TEST(BXKButtonTest, ClicksRunTheLatestTargetOnly) {
  BXKButton button;
  button.resize(30, 30);
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  QTest::mouseClick(&button, Qt::LeftButton);  // no target yet: nothing to run

  int first = 0;
  int second = 0;
  button.addTarget([&first] { ++first; });
  QTest::mouseClick(&button, Qt::LeftButton);
  button.addTarget([&second] { ++second; });
  QTest::mouseClick(&button, Qt::LeftButton);
  // The right button runs nothing, or second would be 2 in the check below.
  QTest::mouseClick(&button, Qt::RightButton);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);

  button.setEnabled(false);
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(second, 1) << "a disabled button runs nothing";
}

TEST(BXKButtonTest, APointerMovingThroughAShownButtonSwapsItsImages) {
  const Images images;
  QWidget window;
  window.resize(120, 60);
  // The window owns the button and deletes it.
  auto* const button = new BXKButton(&window);
  button->setGeometry(10, 10, 30, 30);
  button->setImage(images.normal, BXKControlStateNormal);
  button->setImage(images.hovered, BXKControlStateHovered);
  button->setImage(images.alternate, BXKControlStateHighlighted);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // Puts the pointer outside the button first, so that the next move really crosses its edge.
  // Positions are relative to the widget named: (15, 15) in the button is (25, 25) in the window.
  QTest::mouseMove(&window, QPoint(80, 30));
  QTest::mouseMove(button, QPoint(15, 15));
  // The enter follows from a pointer move and may arrive a little later, so it is waited for. The
  // press and release below are delivered directly and can be checked at once.
  EXPECT_TRUE(brixo::test::WaitFor([&] { return images.nameOf(button->image()) == "hovered"; }));
  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(15, 15));
  EXPECT_EQ(images.nameOf(button->image()), "alternate");
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(15, 15));
  EXPECT_EQ(images.nameOf(button->image()), "hovered");
  QTest::mouseMove(&window, QPoint(80, 30));
  EXPECT_TRUE(brixo::test::WaitFor([&] { return images.nameOf(button->image()) == "normal"; }));

  // The button now covers x from 10 to 69 in the window. The point (60, 20) lies beyond its old
  // right edge at 39 but inside the new one, so bounds remembered from before the resize would
  // miss it.
  button->resize(60, 30);
  QTest::mouseMove(&window, QPoint(60, 20));
  EXPECT_TRUE(brixo::test::WaitFor([&] { return images.nameOf(button->image()) == "hovered"; }))
      << "hovering follows the button's current bounds";
}

TEST(BXKButtonTest, OtherButtonsNeitherHighlightNorRelease) {
  const Images images;
  BXKButton button;
  button.setImage(images.normal, BXKControlStateNormal);
  button.setImage(images.hovered, BXKControlStateHovered);
  // With an alternate image in place, a right press handled like a left one would show up as
  // "alternate".
  button.setImage(images.alternate, BXKControlStateHighlighted);
  Mouse(button, QEvent::MouseButtonPress, Qt::RightButton);
  EXPECT_EQ(images.nameOf(button.image()), "normal");
  Mouse(button, QEvent::MouseButtonRelease, Qt::RightButton);
  EXPECT_EQ(images.nameOf(button.image()), "normal");
}

TEST(BXKButtonTest, PaintsTheImageCentredAndShrunkOnlyToFit) {
  struct Case {
    QSize image;
    QSize button;
    QRect ink;
  };
  // The ink is where the image should land. 60x20 in a 30x30 button is halved to 30x10, which
  // leaves (30 - 10) / 2 = 10 above it. 20x40 in 40x20 becomes 10x20 with (40 - 10) / 2 = 15 to
  // its left. 10x10 has room to spare and is not enlarged, just centred at 10, 10.
  const std::vector<Case> cases = {
      {{10, 10}, {30, 30}, {10, 10, 10, 10}},
      {{30, 30}, {30, 30}, {0, 0, 30, 30}},
      {{60, 20}, {30, 30}, {0, 10, 30, 10}},
      {{20, 40}, {40, 20}, {15, 0, 10, 20}},
  };
  for (const Case& c : cases) {
    BXKButton button;
    button.resize(c.button);
    button.setImage(Filled(Qt::red, c.image));
    const QImage shot = RenderOwnPixels(button);
    EXPECT_EQ(InkBounds(shot), c.ink) << c.image.width() << "x" << c.image.height();
    EXPECT_EQ(shot.pixel(c.ink.center()), qRgb(255, 0, 0));
    // The hint is the image's own size, even where the button is smaller and paints it shrunk.
    EXPECT_EQ(button.sizeHint(), c.image);
  }

  BXKButton disabled;
  disabled.resize(30, 30);
  disabled.setImage(Filled(Qt::red, {10, 10}));
  disabled.setEnabled(false);
  // The 10x10 image covers 10 to 19 each way, so (15, 15) is inside it. Qt's usual painting of a
  // disabled icon would change the red.
  EXPECT_EQ(RenderOwnPixels(disabled).pixel(15, 15), qRgb(255, 0, 0)) << "not greyed out";

  BXKButton empty;
  empty.resize(30, 30);
  EXPECT_TRUE(InkBounds(RenderOwnPixels(empty)).isEmpty());
  // Without an image there is no size to suggest, and the hint is an invalid QSize rather than
  // 0x0.
  EXPECT_FALSE(empty.sizeHint().isValid());
}

}  // namespace

// Return and Enter (the keypad's too) press a focused push or tool button as
// Space does, menu buttons included; a button without the keyboard is left alone.
TEST(ReturnPressesButtonsTest, ReturnAndEnterPressTheFocusedButton) {
  QWidget window;
  auto* const push = new QPushButton(QStringLiteral("New"), &window);
  auto* const tool = new QToolButton(&window);
  tool->move(0, 40);
  auto* const other = new QPushButton(QStringLiteral("Other"), &window);
  other->move(0, 80);
  window.show();
  window.activateWindow();
  // A widget gets the keyboard focus only in an active window, so being visible is not enough
  // here.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  int otherClicks = 0;
  QObject::connect(other, &QPushButton::clicked, [&otherClicks] { ++otherClicks; });
  for (QAbstractButton* const button : std::vector<QAbstractButton*>{push, tool}) {
    int clicks = 0;
    const auto connection =
        QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    button->setFocus();
    // The keypad's Enter comes with the keypad modifier set.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Return, Qt::NoModifier},
        {Qt::Key_Enter, Qt::NoModifier},
        {Qt::Key_Enter, Qt::KeypadModifier},
        {Qt::Key_Space, Qt::NoModifier},
    };
    for (const auto& [key, modifiers] : keys) {
      const int before = clicks;
      QTest::keyClick(button, key, modifiers);
      // Exactly one more click per key: a key handled twice would fail as surely as one ignored.
      EXPECT_EQ(clicks, before + 1) << button->metaObject()->className() << " key " << key
                                    << " modifiers " << modifiers.toInt();
    }
    // The lambda refers to clicks, which ends with this pass of the loop. The push button is used
    // again below, so the connection must not outlive the counter.
    QObject::disconnect(connection);
  }
  // The key is sent to this button directly, although the focus is still on the tool button from
  // the loop's last pass. It is thus the missing focus that must keep it from being pressed.
  QTest::keyClick(other, Qt::Key_Return);
  EXPECT_EQ(otherClicks, 0) << "the keyboard is elsewhere";

  // A menu button opens its menu from the press, as with Space.
  QMenu menu;
  menu.addAction(QStringLiteral("Away"));
  // setMenu does not take ownership; the menu stays a local of this test.
  push->setMenu(&menu);
  push->setFocus();
  // Queued before the key is sent, because the open menu runs its own event loop and keyClick does
  // not return until it closes. The timer fires inside that loop, sees the menu open and closes
  // it.
  QTimer::singleShot(0, &menu, [&menu] {
    EXPECT_TRUE(menu.isVisible());
    menu.close();
  });
  QTest::keyClick(push, Qt::Key_Return);
  EXPECT_FALSE(menu.isVisible());
}
