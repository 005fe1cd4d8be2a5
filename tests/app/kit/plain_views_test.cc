/*
 * Checks three small views by what they paint and by the events they let through. Most tests set a
 * property, take an image with RenderOwnPixels and compare single pixels, where full transparency
 * means that the view painted nothing. The tests of mouse presses, dividers and repainting show a
 * real window first and wait until it is exposed. No fixture is shared: each test builds its own
 * widgets.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <vector>

#include "app/kit/Constants.h"
#include "app/kit/Views/BXKSplitView.h"
#include "app/kit/Views/BXKUserStatusView.h"
#include "app/kit/Views/BXKView.h"
#include "tests/app/support/app_test.h"
#include "tests/app/support/widget_pixels.h"

namespace {

using brixo::test::IsFullyTransparent;
using brixo::test::RenderOwnPixels;

// Counts the presses that reach it. A plain QWidget ignores a mouse press, and Qt then offers it
// to the parent, so a press on a child arrives here unless the child accepts it.
class PressCounter : public QWidget {
 public:
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    ++presses;
    QWidget::mousePressEvent(event);
  }
};

TEST(BXKViewTest, FillsOnlyWithAColour) {
  BXKView view;
  view.resize(20, 10);
  // The colour is optional: with none set the view leaves its pixels untouched instead of painting
  // a default.
  EXPECT_FALSE(view.backgroundColor());
  EXPECT_TRUE(IsFullyTransparent(RenderOwnPixels(view)));

  view.setBackgroundColor(QColor(0x12, 0x34, 0x56));
  const QImage filled = RenderOwnPixels(view);
  // (0, 0) and (19, 9) are opposite corners of the 20 by 10 view, so the fill has to reach the
  // edges.
  EXPECT_EQ(filled.pixel(0, 0), qRgb(0x12, 0x34, 0x56));
  EXPECT_EQ(filled.pixel(19, 9), qRgb(0x12, 0x34, 0x56));

  view.setBackgroundColor(std::nullopt);
  EXPECT_TRUE(IsFullyTransparent(RenderOwnPixels(view)));
}

TEST(BXKViewTest, ARadiusRoundsTheBackgroundsCorners) {
  BXKView view;
  view.resize(40, 20);
  view.setBackgroundColor(QColor(0xF8, 0xF8, 0xF8));
  view.setCornerRadius(3);
  const QImage rounded = RenderOwnPixels(view);
  for (const QPoint corner : {QPoint(0, 0), QPoint(39, 0), QPoint(0, 19), QPoint(39, 19)}) {
    // Not exactly 0, because smoothing may leave a trace: with a radius of 3 the arc's centre is
    // (3, 3), and the inner corner of pixel (0, 0) lies about 2.83 from it, just inside the arc.
    EXPECT_LT(qAlpha(rounded.pixel(corner)), 64) << corner.x() << "," << corner.y();
  }
  // Three of these lie on an edge but past the rounded part, which ends 3 pixels from each corner,
  // so they must have the full colour.
  for (const QPoint inside : {QPoint(5, 0), QPoint(0, 5), QPoint(20, 10), QPoint(34, 19)}) {
    EXPECT_EQ(rounded.pixel(inside), qRgb(0xF8, 0xF8, 0xF8)) << inside.x() << "," << inside.y();
  }
}

TEST(BXKViewTest, PressesStopAtTheViewWhileItsControlsStillWork) {
  PressCounter parent;
  parent.resize(200, 200);
  auto* const view = new BXKView(&parent);
  view->setGeometry(0, 0, 100, 100);
  auto* const button = new QPushButton(QStringLiteral("ok"), view);
  button->setGeometry(50, 0, 40, 30);
  // The control case: it proves that presses do travel from a child to the counter, without which
  // an unchanged count below would mean nothing.
  auto* const plain = new QWidget(&parent);
  plain->setGeometry(100, 100, 100, 100);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

  QTest::mouseClick(plain, Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_EQ(parent.presses, 1) << "a plain child passes presses on";

  // (10, 80) is inside the view but clear of the button, which covers x 50 to 89 and y 0 to 29.
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, 80));
  // QWidget's default double-click handler calls mousePressEvent, so a double click let through
  // would raise the count too.
  QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(10, 80));
  EXPECT_EQ(parent.presses, 1);

  QSignalSpy clicked(button, &QPushButton::clicked);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_EQ(parent.presses, 1);
  EXPECT_EQ(button->mapTo(&parent, QPoint()).y(), 0) << "y 0 is the top edge";
}

TEST(BXKSplitViewTest, DividersAreTheSidebarColour) {
  BXKSplitView split(Qt::Horizontal);
  split.addWidget(new QWidget);
  split.addWidget(new QWidget);
  split.addWidget(new QWidget);
  split.setHandleWidth(6);
  split.resize(300, 100);
  // The two handles take 12 of the 300 pixels, so the panes cannot keep 100 each. The handle
  // positions are therefore read from the splitter below.
  split.setSizes({100, 100, 100});
  split.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&split));
  // Compares addresses: the divider colour must be the shared sidebar colour object itself, not an
  // equal copy.
  EXPECT_EQ(&split.dividerColor(), &sidebarBackgroundColor());

  const QImage shot = RenderOwnPixels(split);
  // Starts at 1 because QSplitter's handle 0 is always hidden; three panes have two visible
  // handles.
  for (const int index : {1, 2}) {
    const QRect handle = split.handle(index)->geometry();
    ASSERT_FALSE(handle.isEmpty());
    for (const QPoint at : {handle.topLeft(), handle.center(), handle.bottomRight()}) {
      EXPECT_EQ(shot.pixel(at), qRgb(0xEC, 0xEF, 0xF4))
          << index << " at " << at.x() << "," << at.y();
    }
  }
}

// A presence the server adds later passes the reading untouched; the dot
// draws it as offline.
TEST(BXKUserStatusViewTest, APresenceNotDrawnShowsAsOffline) {
  BXKUserStatusView dot;
  dot.resize(10, 10);
  for (const int32_t number : {4, -1, INT32_MIN, INT32_MAX}) {
    const auto status = static_cast<BXCStatusType>(number);
    EXPECT_FALSE(BXKUserStatusView::isShown(status)) << number;
    // Offline is also the value before any assignment, so the dot is first set to Busy to show
    // that the next call really changes it.
    dot.setUserStatus(BXCStatusTypeBusy);
    dot.setUserStatus(status);
    EXPECT_EQ(dot.userStatus(), BXCStatusTypeOffline) << number;
    EXPECT_EQ(RenderOwnPixels(dot).pixel(5, 5), qRgb(0x90, 0x96, 0x9E)) << number;
  }
}

TEST(BXKUserStatusViewTest, StaysTransparentUntilTheFirstStatus) {
  BXKUserStatusView dot;
  dot.resize(10, 10);
  // The status already reads Offline here although nothing is drawn, so the value alone does not
  // tell whether one was assigned.
  EXPECT_EQ(dot.userStatus(), BXCStatusTypeOffline);
  EXPECT_TRUE(IsFullyTransparent(RenderOwnPixels(dot)));
}

TEST(BXKUserStatusViewTest, DotIsACircleInTheStatusColour) {
  // Busy and Away share a colour, so only the userStatus() check tells them apart.
  const std::vector<std::pair<BXCStatusType, QRgb>> cases = {
      {BXCStatusTypeOffline, qRgb(0x90, 0x96, 0x9E)},
      {BXCStatusTypeOnline, qRgb(0x51, 0xBC, 0xB6)},
      {BXCStatusTypeBusy, qRgb(0xF5, 0xA6, 0x35)},
      {BXCStatusTypeAway, qRgb(0xF5, 0xA6, 0x35)},
  };
  BXKUserStatusView dot;
  dot.resize(10, 10);
  for (const auto& [status, color] : cases) {
    dot.setUserStatus(status);
    EXPECT_EQ(dot.userStatus(), status);
    const QImage shot = RenderOwnPixels(dot);
    EXPECT_EQ(shot.pixel(5, 5), color) << static_cast<int>(status);
    // In a circle of radius 5 about (5, 5), pixel (1, 5) lies wholly inside. The nearest point of
    // the corner pixel (0, 0) is about 5.66 away, so its alpha must be exactly 0.
    EXPECT_EQ(shot.pixel(1, 5), color) << "the edge of the circle";
    for (const QPoint corner : {QPoint(0, 0), QPoint(9, 0), QPoint(0, 9), QPoint(9, 9)}) {
      EXPECT_EQ(qAlpha(shot.pixel(corner)), 0) << static_cast<int>(status);
    }
  }
}

TEST(BXKUserStatusViewTest, EveryAssignmentRepaints) {
  BXKUserStatusView dot;
  dot.resize(10, 10);
  dot.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dot));
  dot.setUserStatus(BXCStatusTypeAway);
  // Lets the paints of showing and of the first assignment pass before the counter is installed.
  brixo::test::DrainEvents();
  int paints = 0;
  struct PaintSpy : QObject {
    int* count;
    explicit PaintSpy(int* c) : count(c) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++*count;
      // Returning false lets the event go on to the dot, which still paints.
      return false;
    }
  } spy(&paints);
  dot.installEventFilter(&spy);
  // The same status again: a setter that returned early on an equal value would cause no paint,
  // and the wait below would run out.
  dot.setUserStatus(BXCStatusTypeAway);
  EXPECT_TRUE(QTest::qWaitFor([&paints] { return paints > 0; }, 5000));
}

}  // namespace
