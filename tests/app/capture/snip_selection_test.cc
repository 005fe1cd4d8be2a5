/*
 * Checks the selection arithmetic of SnipSelection and the SnipUtil helpers on bare rectangles,
 * with no panels or events involved. A selection is either drawn with startAt() and stretchTo(),
 * or set and then changed by beginAdjust(), which picks what the press grabs, and adjustTo() for
 * each pointer position after it. The grabbed handle stays in the object between calls, so tests
 * that send several positions to one selection depend on their order.
 */
#include <gtest/gtest.h>

#include <QPointF>
#include <QRectF>
#include <vector>

#include "app/capture/SnipSelection.h"
#include "app/capture/SnipUtil.h"

namespace {

const QRectF kScreen(0, 0, 1280, 800);

SnipSelection selectionOf(const QRectF& rect) {
  SnipSelection selection;
  selection.setRect(rect);
  return selection;
}

TEST(SnipSelectionTest, AFreeDragSpansThePressAndThePointerInclusively) {
  SnipSelection selection;
  selection.startAt(QPointF(10, 10));
  selection.stretchTo(QPointF(20, 30), kScreen);
  // Both end points count: 20 - 10 + 1 = 11 wide and 30 - 10 + 1 = 21 high.
  EXPECT_EQ(selection.rect(), QRectF(10, 10, 11, 21));
  // Dragging up and left of the press, and past the screen's corner.
  selection.stretchTo(QPointF(-40, -5), kScreen);
  // The pointer is first held to the corner (0, 0); from there to the press at 10 is again 11 each
  // way.
  EXPECT_EQ(selection.rect(), QRectF(0, 0, 11, 11));
}

TEST(SnipSelectionTest, APressPicksTheHandleTheMoveOrNothing) {
  struct Case {
    const char* what;
    QRectF rect;
    QPointF press;
    int direction;
  };
  const QRectF wide(100, 100, 100, 100);
  // Codes 0 to 7 are handles, 8 moves the whole selection and -1 grabs nothing. At 16 points in
  // either direction there is no room for handles, so the press moves. Otherwise the nearest
  // handle wins if its squared distance is under 64: from x 92.0625 to the corner at 100 it is
  // about 63.004, from x 92 exactly 64. In the 20 wide square, (105, 95) is 50 from both the
  // top-left handle and the top one, and the lower code is taken.
  const std::vector<Case> cases = {
      {"16 wide: anywhere inside moves", QRectF(100, 100, 16, 100), QPointF(100, 100), 8},
      {"16 wide: near the top-right corner", QRectF(100, 100, 16, 100), QPointF(115.5, 100.5), 8},
      {"16 high: near the bottom edge", QRectF(100, 100, 100, 16), QPointF(150, 115), 8},
      {"wide: inside the 8-inset moves", wide, QPointF(108, 150), 8},
      {"wide: just outside the inset takes the left handle", wide, QPointF(107, 150), 3},
      {"squared distance just under 64 grabs", wide, QPointF(92.0625, 100), 0},
      {"squared distance 64 does not", wide, QPointF(92, 100), -1},
      {"outside the 8-outset", wide, QPointF(91.5, 150), -1},
      {"above the outset", wide, QPointF(150, 91), -1},
      {"bottom-right corner from outside", wide, QPointF(204, 203), 7},
      {"bottom middle", wide, QPointF(151, 197), 6},
      {"tie between top-left and top goes to the lower code", QRectF(100, 100, 20, 20),
       QPointF(105, 95), 0},
      {"tie between top and top-right", QRectF(100, 100, 20, 20), QPointF(115, 95), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(selectionOf(c.rect).directionAt(c.press), c.direction) << c.what;
  }
}

TEST(SnipSelectionTest, HandlesMoveTheEdgesUnderThem) {
  struct Case {
    QPointF press;
    QPointF to;
    QRectF result;
  };
  const QRectF start(100, 100, 100, 100);
  // Each press is exactly on a handle. A corner moves two edges; a middle handle moves one and
  // ignores the other axis. In the second row x 170 has no effect, and the top going from 100 to
  // 80 makes the height 120.
  const std::vector<Case> cases = {
      {QPointF(100, 100), QPointF(90, 80), QRectF(90, 80, 110, 120)},      // 0 top-left
      {QPointF(150, 100), QPointF(170, 80), QRectF(100, 80, 100, 120)},    // 1 top
      {QPointF(200, 100), QPointF(210, 120), QRectF(100, 120, 110, 80)},   // 2 top-right
      {QPointF(100, 150), QPointF(120, 170), QRectF(120, 100, 80, 100)},   // 3 left
      {QPointF(200, 150), QPointF(230, 100), QRectF(100, 100, 130, 100)},  // 4 right
      {QPointF(100, 200), QPointF(90, 210), QRectF(90, 100, 110, 110)},    // 5 bottom-left
      {QPointF(150, 200), QPointF(100, 150), QRectF(100, 100, 100, 50)},   // 6 bottom
      {QPointF(200, 200), QPointF(220, 230), QRectF(100, 100, 120, 130)},  // 7 bottom-right
  };
  for (const Case& c : cases) {
    // Each row needs a fresh selection, since adjustTo() changes the rectangle.
    SnipSelection selection = selectionOf(start);
    selection.beginAdjust(c.press);
    EXPECT_TRUE(selection.adjustTo(c.to, kScreen));
    EXPECT_EQ(selection.rect(), c.result) << "handle " << selection.dragDirection();
  }
}

TEST(SnipSelectionTest, DraggingAnEdgeOverTheOppositeOneFlipsAndKeepsFollowing) {
  SnipSelection selection = selectionOf(QRectF(100, 100, 100, 100));
  selection.beginAdjust(QPointF(100, 150));
  ASSERT_EQ(selection.dragDirection(), 3);
  selection.adjustTo(QPointF(250, 150), kScreen);
  // The left edge was dragged past the right one at 200, so 200 becomes the left side and the
  // width is 250 - 200 = 50.
  EXPECT_EQ(selection.rect(), QRectF(200, 100, 50, 100));
  selection.adjustTo(QPointF(260, 150), kScreen);
  // After the flip the pointer carries the right edge; 200 must stay put while the width grows to
  // 60.
  EXPECT_EQ(selection.rect(), QRectF(200, 100, 60, 100));
  // Exactly onto the opposite edge: one point wide, never zero.
  selection.adjustTo(QPointF(200, 150), kScreen);
  EXPECT_EQ(selection.rect(), QRectF(200, 100, 1, 100));
}

TEST(SnipSelectionTest, AMoveHeldAtAnEdgeResumesOnlyPastWhereItStopped) {
  SnipSelection selection = selectionOf(QRectF(100, 100, 100, 100));
  selection.beginAdjust(QPointF(150, 150));
  ASSERT_EQ(selection.dragDirection(), SnipSelection::kMove);
  // The pointer goes 50 past the left edge and comes back; the selection
  // stopped when the pointer was at x 50.
  const std::vector<std::pair<double, double>> pointerToLeft = {{0, 0},  {20, 0},  {50, 0},
                                                                {40, 0}, {60, 10}, {30, 0}};
  // The press was 50 to the right of the selection's left edge, so left is the pointer's x less
  // 50, held at 0: pointer 60 gives 10. Adding up single steps would fail here, as going from 0 to
  // 20 would already shift the selection by 20.
  for (const auto& [pointer, left] : pointerToLeft) {
    selection.adjustTo(QPointF(pointer, 150), kScreen);
    EXPECT_EQ(selection.rect().x(), left) << "pointer at " << pointer;
  }
  // The far edges hold the same way.
  selection.adjustTo(QPointF(5000, 5000), kScreen);
  // The size is kept, so the corner stops at 1280 - 100 = 1180 and 800 - 100 = 700.
  EXPECT_EQ(selection.rect(), QRectF(1180, 700, 100, 100));
}

TEST(SnipSelectionTest, APressOutsideDragsNothing) {
  SnipSelection selection = selectionOf(QRectF(100, 100, 100, 100));
  selection.beginAdjust(QPointF(400, 400));
  // False tells the caller that no drag is under way, and the rectangle stays as it was.
  EXPECT_FALSE(selection.adjustTo(QPointF(500, 500), kScreen));
  EXPECT_EQ(selection.rect(), QRectF(100, 100, 100, 100));
}

TEST(SnipUtilTest, GeometryHelpers) {
  // A negative size runs back from the origin: 10 - 4 = 6 and 10 - 6 = 4 become the new top left.
  EXPECT_EQ(SnipUtil::uniformRect(QRectF(10, 10, -4, -6)), QRectF(6, 4, 4, 6));
  EXPECT_EQ(SnipUtil::uniformRect(QRectF(10, 10, 4, 6)), QRectF(10, 10, 4, 6));
  EXPECT_EQ(SnipUtil::rectToZero(QRectF(10, 20, 4, 6)), QRectF(0, 0, 4, 6));
  // The result is the squared distance, 9 + 16 = 25 and not 5, so limits compared with it must be
  // squared too.
  EXPECT_EQ(SnipUtil::pointDistance(QPointF(1, 2), QPointF(4, 6)), 25);
  const QRectF rect(10, 10, 5, 5);
  // The left and top edges belong to the rectangle; the right and bottom ones, both at 15, do not.
  EXPECT_TRUE(SnipUtil::isPointInRect(QPointF(10, 10), rect));
  EXPECT_FALSE(SnipUtil::isPointInRect(QPointF(15, 12), rect));
  EXPECT_FALSE(SnipUtil::isPointInRect(QPointF(12, 15), rect));
  EXPECT_FALSE(SnipUtil::isPointInRect(QPointF(12, 12), QRectF()));
}

}  // namespace
