/*
 * Runs the storyboard end to end: scenes are registered by name, segues are performed by real
 * button clicks, and the resulting windows are inspected. The source scene hands data over while
 * preparing, and the destination records its life-cycle events in order. Much of the rest concerns
 * ownership: weak pointers show when a closed window's controller is let go, and DrainEvents runs
 * the work that was queued for a later loop turn.
 */
#include "app/kit/ViewController/Storyboard.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <memory>

#include "app/kit/ViewController/WindowController.h"
#include "app/kit/WindowManager.h"
#include "destination_test_scene.h"
#include "source_test_scene.h"
#include "tests/app/support/app_test.h"
#include "tests/app/support/message_capture.h"

namespace brixo::test {
namespace {

const QString kSource = QStringLiteral("SourceTestScene");
const QString kDestination = QStringLiteral("DestinationTestScene");

class StoryboardTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Storyboard& storyboard = Storyboard::main();
    storyboard.addScene<SourceTestScene>(kSource);
    storyboard.addScene<DestinationTestScene>(kDestination);
    storyboard.addSegue(QStringLiteral("toWindow"), kDestination, Storyboard::Presentation::Window);
    storyboard.addSegue(QStringLiteral("toSheet"), kDestination, Storyboard::Presentation::Sheet);
    // The segue itself is known but its scene is not registered, which is a different failure from
    // an unknown segue.
    storyboard.addSegue(QStringLiteral("toNowhere"), QStringLiteral("NoSuchScene"),
                        Storyboard::Presentation::Window);
  }

  // The source scene in a shown window, once it has appeared.
  std::shared_ptr<WindowController> ShowSource(const QString& segue) {
    auto controller = Storyboard::main().instantiate(kSource);
    // Taken before the controller moves into the window, which owns it from then on; source_ is
    // valid only as long as that window controller lives.
    source_ = qobject_cast<SourceTestScene*>(controller.get());
    EXPECT_NE(source_, nullptr);
    source_->segueIdentifier = segue;
    auto window = WindowController::create(std::move(controller));
    window->showWindow();
    EXPECT_TRUE(WaitFor([this] { return source_->appeared == 1; }));
    return window;
  }

  // Gives null both for an index past the performed segues and for a destination of another class,
  // so callers assert on it first.
  DestinationTestScene* Destination(size_t index = 0) const {
    if (app().segues().size() <= index) return nullptr;
    return qobject_cast<DestinationTestScene*>(app().segues()[index].destination);
  }

  SourceTestScene* source_ = nullptr;
};

TEST_F(StoryboardTest, DestinationLoadsWithWhatPrepareHandedItAndAppearsInOrderOnEachShow) {
  const auto sourceWindow = ShowSource(QStringLiteral("toWindow"));
  EXPECT_EQ(source_->nextButton()->text(), QStringLiteral("Log in")) << "text by key";
  QTest::mouseClick(source_->nextButton(), Qt::LeftButton);

  ASSERT_EQ(app().segues().size(), 1u);
  EXPECT_EQ(app().segues()[0].identifier, QStringLiteral("toWindow"));
  EXPECT_EQ(app().segues()[0].source, source_);
  EXPECT_EQ(source_->lastSender, source_->nextButton());
  DestinationTestScene* const destination = Destination();
  ASSERT_NE(destination, nullptr);
  // Prepare ran before the view was loaded, which is why the label can already show the greeting
  // when it is built.
  EXPECT_FALSE(destination->loadedWhenPrepared);
  EXPECT_EQ(destination->greetingLabel()->text(), QStringLiteral("hello from toWindow"));

  // viewDidAppear comes a loop turn after viewWillAppear, not inside show.
  EXPECT_EQ(destination->events, QStringList({"load", "willAppear"}));
  ASSERT_TRUE(WaitFor([&] { return destination->events.size() == 3; }));
  EXPECT_EQ(destination->events.last(), QStringLiteral("didAppear"));

  const auto destinationWindow = destination->windowController();
  ASSERT_NE(destinationWindow, nullptr);
  EXPECT_TRUE(destinationWindow->window()->isVisible());
  EXPECT_EQ(destinationWindow->window()->windowTitle(), QStringLiteral("Destination"));
  EXPECT_NE(destinationWindow->window(), sourceWindow->window());
  EXPECT_EQ(destinationWindow->window()->windowModality(), Qt::NonModal);

  // The shared pointer held here keeps the controller alive across the close. Showing it again
  // repeats both appear events, but "load" stays at one because the view is kept.
  destinationWindow->close();
  destinationWindow->showWindow();
  ASSERT_TRUE(WaitFor([&] { return destination->events.size() == 5; }));
  EXPECT_EQ(destination->events,
            QStringList({"load", "willAppear", "didAppear", "willAppear", "didAppear"}));
}

TEST_F(StoryboardTest, SourceClosingItsOwnWindowWhilePreparingLivesUntilItsCodeReturned) {
  // Held weakly, so that the test itself does not keep the source alive and hide an early or a
  // missing release.
  std::weak_ptr<WindowController> sourceWindow = ShowSource(QStringLiteral("toWindow"));
  source_->closeOwnWindowWhenPreparing = true;
  QTest::mouseClick(source_->nextButton(), Qt::LeftButton);

  ASSERT_NE(Destination(), nullptr);
  EXPECT_TRUE(Destination()->windowController()->window()->isVisible());
  // The window is already closed and hidden, yet its controller must still exist, since the click
  // handler that closed it was running inside its scene.
  ASSERT_FALSE(sourceWindow.expired());
  EXPECT_FALSE(sourceWindow.lock()->window()->isVisible());
  // The one controller left open is the destination's; the source left the list when it closed,
  // before it was deleted.
  EXPECT_EQ(WindowController::openControllers().size(), 1u);
  DrainEvents();
  EXPECT_TRUE(sourceWindow.expired());
}

TEST_F(StoryboardTest, SheetIsWindowModalOverTheSourceWindow) {
  const auto sourceWindow = ShowSource(QStringLiteral("toSheet"));
  QTest::mouseClick(source_->nextButton(), Qt::LeftButton);

  DestinationTestScene* const destination = Destination();
  ASSERT_NE(destination, nullptr);
  const auto sheet = destination->windowController();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->window()->windowModality(), Qt::WindowModal);
  EXPECT_EQ(sheet->window()->parentWidget(), sourceWindow->window());
  EXPECT_EQ(sheet->contentViewController(), destination);

  // Closing the source window first leaves nothing dangling behind.
  sourceWindow->close();
  sheet->close();
  DrainEvents();
}

// Away from the screen's corner: windows and sheets open centred over the
// window they were opened from, inside the screen (within the few pixels of
// a frame, which is known only once the window shows).
TEST_F(StoryboardTest, WindowsAndSheetsOpenCentredOverTheirSource) {
  // Performed segues pile up over both rounds, so the second round has to look at index 1.
  size_t performed = 0;
  for (const QString& segue : {QStringLiteral("toWindow"), QStringLiteral("toSheet")}) {
    const auto sourceWindow = ShowSource(segue);
    QWidget& source = *sourceWindow->window();
    source.setGeometry(300, 200, 640, 480);
    QTest::mouseClick(source_->nextButton(), Qt::LeftButton);
    ASSERT_NE(Destination(performed), nullptr) << segue.toStdString();
    const QWidget& opened = *Destination(performed++)->view()->window();
    ASSERT_NE(&opened, &source);
    EXPECT_TRUE(opened.isVisible());
    EXPECT_LE((opened.frameGeometry().center() - source.frameGeometry().center()).manhattanLength(),
              4)
        << segue.toStdString();
    // Ends the round with no window open, so the sheet's round starts afresh.
    WindowController::closeAll();
  }
}

TEST_F(StoryboardTest, UnknownScenesAndSeguesAreLoggedAndChangeNothing) {
  MessageCapture messages;
  EXPECT_EQ(Storyboard::main().instantiate(QStringLiteral("NoSuchScene")), nullptr);
  const auto sourceWindow = ShowSource(QStringLiteral("noSuchSegue"));
  QTest::mouseClick(source_->nextButton(), Qt::LeftButton);
  // The click handler reads the identifier at each click, so the same window can try the second
  // bad segue.
  source_->segueIdentifier = QStringLiteral("toNowhere");
  QTest::mouseClick(source_->nextButton(), Qt::LeftButton);

  EXPECT_TRUE(app().segues().empty());
  // Only the source window is open: neither click left a half-made window or a recorded segue
  // behind.
  EXPECT_EQ(WindowController::openControllers().size(), 1u);
  EXPECT_TRUE(messages.contains(QStringLiteral("unknown scene NoSuchScene")));
  EXPECT_TRUE(messages.contains(QStringLiteral("unknown segue noSuchSegue")));
}

TEST_F(StoryboardTest, ControllerGoneBeforeItsDidAppearTurnGetsNoCall) {
  std::weak_ptr<WindowController> gone;
  {
    auto window = WindowController::create(Storyboard::main().instantiate(kDestination));
    window->showWindow();
    gone = window;
    // The controller is let go without a loop turn, unlike after a plain close, so it is gone
    // while its viewDidAppear is still queued.
    WindowController::closeAll();
  }
  ASSERT_TRUE(gone.expired());
  DrainEvents();  // the queued viewDidAppear must not reach the deleted controller
}

TEST_F(StoryboardTest, ClosedWindowsAreLetGoUnlessTheWindowManagerHoldsThem) {
  WindowManager& manager = WindowManager::sharedManager();
  EXPECT_EQ(&manager, &WindowManager::_sharedInstance());
  EXPECT_EQ(manager.defaultWindow(), nullptr);
  manager.bringToFront();  // nothing to bring: no effect

  std::weak_ptr<WindowController> transient;
  std::weak_ptr<WindowController> principal;
  {
    auto first = WindowController::create(Storyboard::main().instantiate(kDestination));
    auto second = WindowController::create(Storyboard::main().instantiate(kDestination));
    first->showWindow();
    second->showWindow();
    // Only the second controller gets a lasting holder; the first one, closed in the same way, is
    // the comparison.
    manager.setDefaultWindow(second);
    transient = first;
    principal = second;
    first->close();
    second->close();
  }
  ASSERT_FALSE(transient.expired()) << "let go of a loop turn later, not inside the close";
  DrainEvents();
  EXPECT_TRUE(transient.expired());
  // The manager still holds this controller after the drain, but holding it does not keep its
  // window visible.
  ASSERT_FALSE(principal.expired());
  EXPECT_FALSE(principal.lock()->window()->isVisible());

  // Brings back a window that was closed, not merely one behind others.
  manager.bringToFront();
  EXPECT_TRUE(principal.lock()->window()->isVisible());
  EXPECT_EQ(manager.defaultWindow(), principal.lock());
  // Clears the shared manager's hold, so that this window does not outlast the test.
  manager.setDefaultWindow(nullptr);
  EXPECT_EQ(manager.defaultWindow(), nullptr);
}

}  // namespace
}  // namespace brixo::test
