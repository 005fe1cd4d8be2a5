#include <gtest/gtest.h>

#include <QPushButton>
#include <QRect>
#include <QTest>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

#include "app/kit/CoveredControls.h"
#include "app/kit/Views/BXKTableRowView.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/Views/BXKTableViewDataSource.h"
#include "tests/app/support/app_test.h"

namespace {

class TallRows : public BXKTableViewDataSource {
 public:
  explicit TallRows(int height) : height_(height) {}
  int numberOfRows(BXKTableView&) override { return 20; }
  std::unique_ptr<BXKTableRowView> rowView(BXKTableView&, int) override {
    return std::make_unique<BXKTableRowView>();
  }
  int heightOfRow(BXKTableView&, int) override { return height_; }

 private:
  int height_;
};

class CoveredControlsTest : public brixo::test::AppTest {};

// A control is covered by what of it the cover leaves, not by its middle:
// half of it each way is of use, and a third of a list's width where a
// whole row shows.
TEST_F(CoveredControlsTest, AControlIsCoveredByTheAreaItKeeps) {
  QWidget window;
  window.resize(600, 400);
  const struct {
    const char* name;
    QRect frame;
    int rowHeight;  // 0: a button
    QRect cover;
    bool covered;
  } cases[] = {
      {"a button wholly under", QRect(450, 10, 100, 30), 0, QRect(400, 0, 200, 400), true},
      {"a button two thirds out", QRect(300, 10, 150, 30), 0, QRect(400, 0, 200, 400), false},
      {"a button a third out", QRect(350, 10, 150, 30), 0, QRect(400, 0, 200, 400), true},
      {"a list half under a side panel", QRect(0, 0, 600, 400), 40, QRect(330, 0, 270, 400), false},
      {"a list under all but a strip", QRect(0, 0, 600, 400), 40, QRect(150, 0, 450, 400), true},
      {"a list of tall rows, none whole beside the cover", QRect(0, 0, 600, 400), 300,
       QRect(0, 150, 600, 250), true},
      {"a list of short rows above the cover", QRect(0, 0, 600, 400), 40, QRect(0, 150, 600, 250),
       false},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    TallRows rows(each.rowHeight);
    std::unique_ptr<QWidget> control;
    if (each.rowHeight > 0) {
      auto table = std::make_unique<BXKTableView>(&window);
      table->setDataSource(&rows);
      table->reloadData();
      control = std::move(table);
    } else {
      control = std::make_unique<QPushButton>(QStringLiteral("button"), &window);
    }
    control->setGeometry(each.frame);
    QWidget cover(&window);
    cover.setGeometry(each.cover);
    control->show();
    cover.show();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(CoveredControls::covers(cover, *control), each.covered);
    if (auto* const table = qobject_cast<BXKTableView*>(control.get()))
      table->setDataSource(nullptr);
  }
}

// A sheet drawn over another (a question over a sheet inside the same
// window): what the upper one holds stays in reach, what the lower one
// holds is covered by the upper one until it goes.
TEST_F(CoveredControlsTest, ACoverRaisedOverAnotherKeepsItsControls) {
  QWidget window;
  window.resize(600, 400);
  const auto coverWithButton = [&window](const QRect& place) {
    auto* const cover = new QWidget(&window);  // the window's
    cover->setGeometry(window.rect());
    auto* const button = new QPushButton(QStringLiteral("button"), cover);
    button->setGeometry(place);
    cover->show();
    return std::pair(cover, button);
  };
  const auto [lower, lowerButton] = coverWithButton(QRect(200, 150, 100, 30));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* const lowerCovers = new CoveredControls(*lower);  // the cover's
  const auto [upper, upperButton] = coverWithButton(QRect(250, 200, 100, 30));
  upper->raise();
  CoveredControls upperCovers(*upper);
  EXPECT_FALSE(CoveredControls::covers(*lower, *upperButton));
  EXPECT_TRUE(CoveredControls::covers(*upper, *lowerButton));
  upperButton->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(upperButton->hasFocus());
  EXPECT_NE(upperButton->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(lowerButton->focusPolicy(), Qt::NoFocus);
  upperCovers.release();
  EXPECT_NE(lowerButton->focusPolicy(), Qt::NoFocus) << "the lower sheet is the user's again";
  lowerCovers->release();
}

// A control drawn on top of the cover, as a sheet's inside its window over a
// side panel, is not under it, wherever it lies; lowered below, it is.
TEST_F(CoveredControlsTest, WhatIsDrawnAboveTheCoverIsNotUnderIt) {
  QWidget window;
  window.resize(600, 400);
  QPushButton under(QStringLiteral("under"), &window);
  under.setGeometry(450, 10, 100, 30);
  QWidget panel(&window);
  panel.setGeometry(400, 0, 200, 400);
  QWidget sheet(&window);
  sheet.setGeometry(300, 100, 250, 200);
  QPushButton onTheSheet(QStringLiteral("on the sheet"), &sheet);
  onTheSheet.setGeometry(120, 150, 100, 30);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(CoveredControls::covers(panel, under));
  EXPECT_FALSE(CoveredControls::covers(panel, onTheSheet));
  sheet.lower();
  EXPECT_TRUE(CoveredControls::covers(panel, onTheSheet));
}

}  // namespace
