/*
 * Checks that a spinner is visible and animating only between startAnimation and stopAnimation,
 * and that a second stop does no harm.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "app/kit/Views/BXKSpinner.h"
#include "tests/app/support/app_test.h"
#include "tests/app/support/widget_pixels.h"

namespace {

using brixo::test::RenderOwnPixels;

TEST(BXKSpinnerTest, ShownOnlyWhileItTurns) {
  QWidget screen;
  screen.resize(100, 100);
  auto* const spinner = new BXKSpinner(&screen);
  spinner->setGeometry(10, 10, 32, 32);
  screen.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
  EXPECT_FALSE(spinner->isVisible()) << "before startAnimation";
  EXPECT_FALSE(spinner->isAnimating());

  spinner->startAnimation();
  EXPECT_TRUE(spinner->isVisible());
  EXPECT_TRUE(spinner->isAnimating());
  const QImage first = RenderOwnPixels(*spinner);
  // Frames are compared with the first one until they differ, so the test depends on the arc
  // moving and not on its speed or direction.
  EXPECT_TRUE(brixo::test::WaitFor([&] { return RenderOwnPixels(*spinner) != first; }))
      << "the arc turns";

  spinner->stopAnimation();
  EXPECT_FALSE(spinner->isVisible()) << "after stopAnimation";
  EXPECT_FALSE(spinner->isAnimating());
  spinner->stopAnimation();
  EXPECT_FALSE(spinner->isVisible()) << "stopping twice";
}

}  // namespace
