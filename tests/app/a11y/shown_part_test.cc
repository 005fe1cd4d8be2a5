#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/kit/ShownPart.h"
#include "tests/support/seeded_draw.h"

namespace brixo::test {
namespace {

// A view's rectangle on the screen.
QRect OnScreen(const QWidget& view) { return QRect(view.mapToGlobal(QPoint(0, 0)), view.size()); }

// What a scrolled list shows of its rows: the row in sight whole, the row
// half scrolled away its part in sight, the row scrolled past nothing.
TEST(ShownPartTest, AScrolledBoxShowsOnlyItsVisiblePart) {
  QWidget window;
  window.setGeometry(40, 30, 200, 150);
  auto* const box = new QScrollArea(&window);
  box->setGeometry(10, 20, 180, 100);
  box->setFrameShape(QFrame::NoFrame);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* const page = new QWidget;
  page->setFixedSize(180, 400);
  std::vector<QWidget*> rows;
  for (int index = 0; index < 8; ++index) {
    rows.push_back(new QWidget(page));
    rows.back()->setGeometry(0, index * 50, 180, 50);
  }
  box->setWidget(page);
  window.show();
  box->verticalScrollBar()->setValue(75);

  const QRect sight = OnScreen(*box->viewport());
  EXPECT_TRUE(bxk::shownPart(*rows[0]).isEmpty());
  EXPECT_TRUE(bxk::drawnNowhere(*rows[0]));
  EXPECT_EQ(bxk::shownPart(*rows[1]), OnScreen(*rows[1]) & sight);
  EXPECT_EQ(bxk::shownPart(*rows[1]).height(), 25);
  EXPECT_EQ(bxk::shownPart(*rows[2]), OnScreen(*rows[2]));
  EXPECT_FALSE(bxk::drawnNowhere(*rows[2]));
  EXPECT_EQ(bxk::shownPart(*page), sight);
  EXPECT_TRUE(bxk::showsInside(*rows[1], OnScreen(*rows[1])));
  EXPECT_FALSE(bxk::showsInside(*rows[0], OnScreen(*rows[0])));
  EXPECT_EQ(bxk::shownPart(window), OnScreen(window));
}

// Any nesting, views reaching past their parents on any side: the shown part
// is the view cut to every view it is inside, up to its window.
TEST(ShownPartTest, AnyNestingCutsToEveryOuterView) {
  SeededDraw draw(2611);
  for (int round = 0; round < 80; ++round) {
    auto window = std::make_unique<QWidget>();
    window->setGeometry(draw.Below(300), draw.Below(300), 50 + draw.Below(400),
                        50 + draw.Below(400));
    std::vector<QWidget*> chain = {window.get()};
    for (int depth = 1 + draw.Below(7); depth > 0; --depth) {
      auto* const inner = new QWidget(chain.back());
      inner->setGeometry(draw.Below(160) - 80, draw.Below(160) - 80, draw.Below(400) + 50,
                         draw.Below(400) + 50);
      chain.push_back(inner);
    }
    QRect expected = OnScreen(*chain.back());
    for (const QWidget* const outer : chain) expected &= OnScreen(*outer);
    const QRect shown = bxk::shownPart(*chain.back());
    // Any empty rectangle is none.
    EXPECT_EQ(shown.isEmpty() ? QRect() : shown, expected.isEmpty() ? QRect() : expected)
        << "round " << round;
  }
}

}  // namespace
}  // namespace brixo::test
