#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/kit/Accessibility.h"
#include "app/kit/Views/BXKFocusRing.h"

namespace {

// The ring the keyboard's focus put on `control`, if it shows there.
const BXKFocusRing* ShownRingOf(const QWidget& control) {
  const auto* const ring = control.findChild<BXKFocusRing*>(QString(), Qt::FindDirectChildrenOnly);
  return ring && ring->isVisible() ? ring : nullptr;
}

// A flat button draws no focus of its own, so the kit frames it: the frame
// covers the button whatever size the button takes after it got the keyboard
// (a title set once it shows, a window resized), and goes with the keyboard.
TEST(FocusRingTest, FramesTheFocusedFlatButtonAsItsSizeChanges) {
  bxk::showKeyboardFocus();
  QWidget window;
  auto* const layout = new QHBoxLayout(&window);
  auto* const back = new QPushButton(QStringLiteral("Files"), &window);
  back->setFlat(true);
  auto* const field = new QLineEdit(&window);
  auto* const close = new QPushButton(QStringLiteral("Close"), &window);
  close->setFlat(true);
  layout->addWidget(back);
  layout->addStretch();
  layout->addWidget(field);
  layout->addWidget(close);
  window.resize(400, 40);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  back->setFocus(Qt::TabFocusReason);
  ASSERT_NE(ShownRingOf(*back), nullptr);
  EXPECT_EQ(ShownRingOf(*back)->geometry(), back->rect());
  back->setText(QStringLiteral("Channel Files and a much longer title"));
  layout->activate();
  EXPECT_EQ(ShownRingOf(*back)->geometry(), back->rect()) << "a title that grows";
  back->setText(QStringLiteral("Files"));
  layout->activate();
  EXPECT_EQ(ShownRingOf(*back)->geometry(), back->rect()) << "a title that shrinks";

  close->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(ShownRingOf(*back), nullptr);
  ASSERT_NE(ShownRingOf(*close), nullptr);
  close->setMinimumWidth(close->width() + 50);
  layout->activate();
  EXPECT_EQ(ShownRingOf(*close)->geometry(), close->rect());

  field->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(ShownRingOf(*close), nullptr) << "a field draws its own focus";
}

}  // namespace
