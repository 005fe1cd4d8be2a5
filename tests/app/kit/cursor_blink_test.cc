/*
 * Checks that CursorBlinkTimeout rests the text cursor by setting the application-wide flash time
 * in QStyleHints to 0, and that a key press or its destruction restores the earlier value.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyleHints>
#include <QTest>
#include <chrono>

#include "app/kit/CursorBlinkTimeout.h"
#include "tests/app/support/app_test.h"

namespace brixo::test {
namespace {

TEST(CursorBlinkTimeoutTest, TheCursorRestsAfterATimeWithoutInputAndBlinksAgainOnAKey) {
  QLineEdit field;
  field.show();
  // A key wakes the program's own timeout, which may have let the cursor rest.
  QTest::keyClick(&field, Qt::Key_Shift);
  QStyleHints& hints = *QGuiApplication::styleHints();
  const int blinking = hints.cursorFlashTime();
  ASSERT_GT(blinking, 0);
  {
    const CursorBlinkTimeout timeout(std::chrono::milliseconds(50));
    ASSERT_TRUE(WaitFor([&] { return timeout.isResting(); }));
    EXPECT_EQ(hints.cursorFlashTime(), 0);

    QTest::keyClick(&field, Qt::Key_A);
    EXPECT_FALSE(timeout.isResting());
    EXPECT_EQ(hints.cursorFlashTime(), blinking);
    EXPECT_EQ(field.text(), QStringLiteral("a")) << "the key still reaches the field";
    // The cursor must rest again before the scope ends: otherwise the flash time would already be
    // back from the key press, and the last check would prove nothing about destruction.
    ASSERT_TRUE(WaitFor([&] { return timeout.isResting(); }));
  }
  EXPECT_EQ(hints.cursorFlashTime(), blinking) << "put back when it goes";
}

}  // namespace
}  // namespace brixo::test
