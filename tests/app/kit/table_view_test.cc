/*
 * Checks a scrolling list widget against a small fake that is both its data source and its
 * delegate, with real shown windows and simulated mouse and key input. A test sets heights,
 * refused rows or identities on the fake and then tells the table through a reload, an insertion
 * or a selection. It then compares the table's rectangles, scroll value, current row and row
 * widgets with numbers worked out by hand. The fake counts the widgets it makes and the selection
 * changes it hears of, so that a test can also see work that should not have happened. The data
 * must be changed before the table is told, because the table asks the fake for it.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "app/kit/Views/BXKTableRowView.h"
#include "app/kit/Views/BXKTableView.h"
#include "app/kit/Views/BXKTableViewDataSource.h"
#include "app/kit/Views/BXKTableViewDelegate.h"
#include "tests/app/support/app_test.h"

namespace {

// Counts the times each row widget is shown.
class Shows : public QObject {
 public:
  std::map<const QObject*, int> counts;

 protected:
  // Returning false lets the event go on to the row, so that counting changes nothing in how it is
  // shown.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) ++counts[watched];
    return false;
  }
};

// Rows of the given heights; rows listed in `titles` refuse clicks.
class Rows : public BXKTableViewDataSource, public BXKTableViewDelegate {
 public:
  Shows shows;
  std::vector<int> heights;
  std::vector<int> titles;
  // Each row holds a button 20 high at the foot of a 50 high row.
  bool buttons = false;
  // Goes up with each call of rowView and is never set back, so tests note the value before a step
  // and compare the difference.
  int made = 0;
  int changes = 0;

  int numberOfRows(BXKTableView&) override { return static_cast<int>(heights.size()); }
  std::unique_ptr<BXKTableRowView> rowView(BXKTableView&, int row) override {
    ++made;
    auto view = std::make_unique<BXKTableRowView>();
    // The filter goes on before the table gets the widget, so even its first showing is counted.
    view->installEventFilter(&shows);
    // The label belongs to the row and is deleted with it. Its text is also what the accessibility
    // checks expect as the row's name.
    new QLabel(QStringLiteral("row %1").arg(row), view.get());
    if (buttons) {
      auto* const button = new QPushButton(QStringLiteral("play %1").arg(row), view.get());
      button->setGeometry(10, 30, 60, 20);
    }
    return view;
  }
  // The index is not checked, so heights must already hold a row by the time the table asks about
  // it.
  int heightOfRow(BXKTableView&, int row) override { return heights[row]; }
  // What each row shows; rows past the end have no identity.
  std::vector<QString> identities;
  QString identityOfRow(BXKTableView&, int row) override {
    return row < static_cast<int>(identities.size()) ? identities[row] : QString();
  }
  // With titles empty, find returns end at once and every row may be clicked.
  bool shouldSelectRow(BXKTableView&, int row) override {
    return std::find(titles.begin(), titles.end(), row) == titles.end();
  }
  void selectionDidChange(BXKTableView&) override { ++changes; }
};

class BXKTableViewTest : public brixo::test::AppTest {
 protected:
  // The fixture's usual start: the data is in place first, and the reload comes once the window is
  // exposed, so that rows are made for a view that is really on screen. It returns void because
  // ASSERT_TRUE needs that.
  void Show(std::vector<int> heights, int viewHeight) {
    rows_.heights = std::move(heights);
    table_.setDataSource(&rows_);
    table_.setDelegate(&rows_);
    table_.resize(250, viewHeight);
    table_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table_));
    table_.reloadData();
  }

  // Widgets given to deleteLater stay children of the viewport until their DeferredDelete event is
  // handled. Sending those events first leaves only the rows the table still keeps in the count.
  int LiveRowWidgets() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return static_cast<int>(table_.viewport()->findChildren<BXKTableRowView*>().size());
  }

  // Clicks 10 pixels from the left edge at half the row's height, in the row widget's own
  // coordinates: a row 63 high is hit at y 31.
  void ClickRow(int row) {
    const QRect rect = table_.rectOfRow(row);
    QTest::mouseClick(table_.rowViewAtRow(row, true), Qt::LeftButton, {},
                      QPoint(10, rect.height() / 2));
  }

  // Declared before table_ so that it is destroyed after it: the table holds a plain pointer to
  // its data source and delegate.
  Rows rows_;
  BXKTableView table_;
};

// The tops add up as 0, 28 and 91, and the content ends at 127. Row 1 covers y 28 to 90, so 90 is
// its last pixel, while 127 is the first one past all rows. Indexes outside the table give a null
// rectangle.
TEST_F(BXKTableViewTest, RowRectsFollowTheHeights) {
  Show({28, 63, 36}, 400);
  EXPECT_EQ(table_.rectOfRow(0), QRect(0, 0, table_.viewport()->width(), 28));
  EXPECT_EQ(table_.rectOfRow(1), QRect(0, 28, table_.viewport()->width(), 63));
  EXPECT_EQ(table_.rectOfRow(2), QRect(0, 91, table_.viewport()->width(), 36));
  EXPECT_TRUE(table_.rectOfRow(3).isNull());
  EXPECT_TRUE(table_.rectOfRow(-1).isNull());
  EXPECT_EQ(table_.rowAtContentY(90), 1);
  EXPECT_EQ(table_.rowAtContentY(127), -1);
  EXPECT_EQ(table_.rowViewAtRow(1, false)->geometry(),
            QRect(0, 28, table_.viewport()->width(), 63));
}

TEST_F(BXKTableViewTest, LongTablesKeepWidgetsOnlyNearTheVisibleRows) {
  Show(std::vector<int>(10000, 40), 600);
  EXPECT_EQ(table_.verticalScrollBar()->maximum(), 10000 * 40 - table_.viewport()->height());
  EXPECT_LT(rows_.made, 100) << "only the first screens are made";
  EXPECT_NE(table_.rowViewAtRow(0, false), nullptr);

  table_.verticalScrollBar()->setValue(table_.verticalScrollBar()->maximum());
  EXPECT_LT(LiveRowWidgets(), 100);
  EXPECT_EQ(table_.rowViewAtRow(0, false), nullptr) << "scrolled far away";
  BXKTableRowView* const last = table_.rowViewAtRow(9999, false);
  ASSERT_NE(last, nullptr);
  // QRect::bottom is top plus height minus one, so a last row that ends flush with the viewport
  // gives its height minus 1.
  EXPECT_EQ(last->geometry().bottom(), table_.viewport()->height() - 1);

  // The view comes from the very end, so row 5000 lies above it and is brought to the top edge, at
  // 5000 * 40 = 200000.
  table_.scrollRowToVisible(5000);
  EXPECT_EQ(table_.verticalScrollBar()->value(), 5000 * 40);
  EXPECT_NE(table_.rowViewAtRow(5000, false), nullptr);
  EXPECT_LT(LiveRowWidgets(), 100);
}

// The keyboard's row is found again by what it shows after a reload that
// put rows above it, and given up when its row went; a row selected from
// elsewhere is where the keyboard comes back in.
TEST_F(BXKTableViewTest, TheCurrentRowIsKeptByWhatItShows) {
  rows_.identities = {"a", "b", "c", "d"};
  Show({30, 30, 30, 30}, 400);
  table_.activateWindow();
  // A widget has the keyboard focus only while its window is active, so the test waits for that
  // before using setFocus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&table_));
  table_.setFocus(Qt::TabFocusReason);
  // End goes to row 3 and Up to row 2, which shows "c".
  QTest::keyClick(&table_, Qt::Key_End);
  QTest::keyClick(&table_, Qt::Key_Up);
  ASSERT_EQ(table_.currentRow(), 2);
  table_.clearFocus();

  // The row count comes from heights, so both lists grow together. Three new identities in front
  // move "c" from 2 to 5.
  rows_.heights = {30, 30, 30, 30, 30, 30, 30};
  rows_.identities = {"x", "y", "z", "a", "b", "c", "d"};
  table_.reloadData();
  EXPECT_EQ(table_.currentRow(), 5) << "c went down by the three rows above it";
  table_.setFocus(Qt::TabFocusReason);
  EXPECT_EQ(table_.currentRow(), 5);
  table_.clearFocus();

  // Only index 5 changes, from "c" to "e", and the count stays 7. A table that remembered the bare
  // index would still answer 5 here.
  rows_.identities = {"x", "y", "z", "a", "b", "e", "d"};
  table_.reloadData();
  EXPECT_EQ(table_.currentRow(), -1) << "c is no longer there";

  table_.selectRow(1);
  table_.setFocus(Qt::TabFocusReason);
  EXPECT_EQ(table_.currentRow(), 1);
}

TEST_F(BXKTableViewTest, ClicksAskTheDelegateWhileSelectRowDoesNot) {
  Show({28, 63, 36}, 400);
  // The delegate is asked at the time of the click, so the refused rows can be set after the
  // reload.
  rows_.titles = {0, 1};

  ClickRow(1);
  EXPECT_EQ(table_.selectedRow(), -1) << "a title row refuses clicks";
  EXPECT_EQ(rows_.changes, 0);

  ClickRow(2);
  EXPECT_EQ(table_.selectedRow(), 2);
  EXPECT_TRUE(table_.rowViewAtRow(2, false)->isSelected());
  EXPECT_EQ(rows_.changes, 1);

  table_.selectRow(1);
  EXPECT_EQ(table_.selectedRow(), 1);
  EXPECT_TRUE(table_.rowViewAtRow(1, false)->isSelected());
  EXPECT_FALSE(table_.rowViewAtRow(2, false)->isSelected());
  EXPECT_EQ(rows_.changes, 2);

  // A negative row leaves the selection alone and reports no change, unlike a row past the end
  // below, which clears it and is reported.
  table_.selectRow(-1);
  EXPECT_EQ(table_.selectedRow(), 1);
  EXPECT_EQ(rows_.changes, 2);

  table_.selectRow(3);
  EXPECT_EQ(table_.selectedRow(), -1) << "past the end clears";
  EXPECT_FALSE(table_.rowViewAtRow(1, false)->isSelected());
  EXPECT_EQ(rows_.changes, 3);
}

TEST_F(BXKTableViewTest, ReloadMakesNewRowsAndKeepsAValidSelection) {
  Show({36, 36, 36}, 400);
  table_.selectRow(2);
  // Kept only to compare addresses; the reload lets this widget go, so it must not be used
  // afterwards.
  const BXKTableRowView* const before = table_.rowViewAtRow(2, false);
  table_.reloadData();
  EXPECT_EQ(table_.selectedRow(), 2);
  EXPECT_NE(table_.rowViewAtRow(2, false), before);
  EXPECT_TRUE(table_.rowViewAtRow(2, false)->isSelected());

  // The selected row 2 no longer exists in a table of one row, so the selection is dropped instead
  // of moving to another row.
  rows_.heights = {36};
  table_.reloadData();
  EXPECT_EQ(table_.selectedRow(), -1);
  EXPECT_EQ(LiveRowWidgets(), 1);
}

// Row 20 starts at 20 * 40 = 800, just below a view 800 high. It is found only because the table
// also makes rows a little beyond the visible edge, and it must be there as soon as resize
// returns.
TEST_F(BXKTableViewTest, GrowingTheViewMakesTheRowsThatComeIntoSight) {
  Show(std::vector<int>(30, 40), 40);
  EXPECT_EQ(table_.rowViewAtRow(20, false), nullptr);
  table_.resize(250, 800);
  EXPECT_NE(table_.rowViewAtRow(20, false), nullptr);
  EXPECT_EQ(table_.verticalScrollBar()->maximum(), 30 * 40 - table_.viewport()->height());
}

// A panel slides in by moving the widgets around its table, never the table:
// the rows come into sight with that move alone.
TEST_F(BXKTableViewTest, RowsAreMadeWhenAnAncestorSlidesThemIntoSight) {
  // These widgets are children of one another but live on the stack, so the order of declaration
  // matters: the table goes first, then its rows, the slider and the window. Each child leaves its
  // parent before the parent would delete it.
  QWidget window;
  window.resize(250, 400);
  QWidget slider(&window);
  // An x of 250 equals the window's width, so the slider and the table in it start wholly outside.
  slider.setGeometry(250, 0, 250, 400);
  Rows rows;
  rows.heights = std::vector<int>(10, 40);
  BXKTableView table(&slider);
  table.setDataSource(&rows);
  table.setGeometry(0, 0, 250, 400);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  table.reloadData();
  EXPECT_EQ(table.rowViewAtRow(0, false), nullptr) << "the panel is outside the window";

  // The table's own geometry stays the same and it gets no move event, so it has to notice its
  // ancestor's move. All ten rows, 400 high together, then fit the view.
  slider.move(0, 0);
  EXPECT_NE(table.rowViewAtRow(0, false), nullptr);
  EXPECT_NE(table.rowViewAtRow(9, false), nullptr);
}

// A row keeps the look its maker gave it; only the selected one is told.
TEST_F(BXKTableViewTest, NewRowsAreToldOnlyOfASelection) {
  class Marked : public BXKTableRowView {
   public:
    // Counts calls with false as well, so a needless "not selected" would show up too.
    int calls = 0;
    void setSelected(bool selected) override {
      ++calls;
      BXKTableRowView::setSelected(selected);
    }
  };
  class MarkedRows : public Rows {
   public:
    std::unique_ptr<BXKTableRowView> rowView(BXKTableView&, int) override {
      return std::make_unique<Marked>();
    }
  } rows;
  rows.heights = {36, 36};
  table_.setDataSource(&rows);
  table_.selectRow(0);
  table_.reloadData();
  table_.selectRow(1);
  table_.reloadData();
  // The widgets looked at come from the last reload, when row 1 was selected, so row 0 has had no
  // call at all. The cast holds because MarkedRows makes nothing but Marked rows.
  EXPECT_EQ(static_cast<Marked*>(table_.rowViewAtRow(0, true))->calls, 0);
  EXPECT_EQ(static_cast<Marked*>(table_.rowViewAtRow(1, true))->calls, 1);
  EXPECT_TRUE(table_.rowViewAtRow(1, false)->isSelected());
}

TEST_F(BXKTableViewTest, RowsAddedAtTheEndKeepTheOthersAndCanBeScrolledTo) {
  Show({40, 40, 40}, 100);
  BXKTableRowView* const first = table_.rowViewAtRow(0, false);
  ASSERT_NE(first, nullptr);
  const int madeBefore = rows_.made;
  // The heights are added before insertRowsAtEnd, which needs them to place the new rows: 120 + 70
  // + 30 = 220.
  rows_.heights.push_back(70);
  rows_.heights.push_back(30);
  table_.insertRowsAtEnd(2);
  EXPECT_EQ(table_.numberOfRows(), 5);
  EXPECT_EQ(table_.contentHeight(), 220);
  EXPECT_EQ(table_.rectOfRow(3), QRect(0, 120, table_.viewport()->width(), 70));
  EXPECT_EQ(table_.rectOfRow(4), QRect(0, 190, table_.viewport()->width(), 30));
  EXPECT_EQ(table_.rowViewAtRow(0, false), first) << "not made again";
  // Both new rows start below the 100 high view, at 120 and 190, yet are made at once as rows kept
  // ready.
  EXPECT_EQ(rows_.made, madeBefore + 2);
  table_.scrollToEnd();
  EXPECT_EQ(table_.verticalScrollBar()->value(), 220 - table_.viewport()->height());
}

TEST_F(BXKTableViewTest, ReloadedRowsTakeNewHeightsAndOnlyTheyAreMadeAgain) {
  Show({40, 40, 40}, 200);
  BXKTableRowView* const first = table_.rowViewAtRow(0, false);
  // A QPointer turns null if the old widget is deleted. The later comparison then still asks that
  // row 1 has a widget.
  const QPointer<BXKTableRowView> second = table_.rowViewAtRow(1, false);
  ASSERT_NE(first, nullptr);
  ASSERT_FALSE(second.isNull());
  const int madeBefore = rows_.made;
  rows_.heights[1] = 90;
  // Row 1 grows from 40 to 90, so the content is 40 + 90 + 40 = 170 and row 2 starts at 130.
  table_.reloadRows(1, 1);
  EXPECT_EQ(table_.contentHeight(), 170);
  EXPECT_EQ(table_.rectOfRow(2), QRect(0, 130, table_.viewport()->width(), 40));
  EXPECT_EQ(table_.rowViewAtRow(2, false)->geometry().top(), 130) << "the rows below move down";
  EXPECT_EQ(table_.rowViewAtRow(0, false), first) << "not made again";
  EXPECT_EQ(rows_.made, madeBefore + 1);
  EXPECT_NE(table_.rowViewAtRow(1, false), second.data());
  EXPECT_EQ(table_.rowViewAtRow(1, false)->height(), 90);
  EXPECT_EQ(LiveRowWidgets(), 3) << "the old widget of the row is let go";
}

// The rows' frame: the one visible child of the viewport that is no row.
QWidget* FocusRing(BXKTableView& table) {
  // Looks at direct children only, since the labels and buttons inside rows are no rows either and
  // would be taken for the frame.
  for (QWidget* child : table.viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!qobject_cast<BXKTableRowView*>(child) && child->isVisible()) return child;
  }
  return nullptr;
}

// Rows kept ready off the screen are hidden, so that Tab and a screen
// reader pass them by; the keyboard comes in at the last whole row shown
// where asked, and a row's control that takes it is scrolled into view.
TEST_F(BXKTableViewTest, OnlyRowsOnTheScreenShowAndTakeTheKeyboard) {
  rows_.buttons = true;
  table_.setEntersAtLastShownRow(true);
  Show(std::vector<int>(10, 50), 120);
  // Rows kept ready below the screen were never shown: a screen reader hears
  // of each showing.
  for (int row = 3; row < 10; ++row) {
    if (const BXKTableRowView* const view = table_.rowViewAtRow(row, false)) {
      EXPECT_EQ(rows_.shows.counts[view], 0) << row;
    }
  }
  ASSERT_NE(table_.rowViewAtRow(3, false), nullptr);
  table_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&table_));
  table_.setFocus(Qt::TabFocusReason);
  EXPECT_EQ(table_.currentRow(), 1) << "rows 0 and 1 show whole";
  table_.clearFocus();
  // The view now covers 200 to 320: rows 4 and 5 whole and the top 20 pixels of row 6. Row 5 is
  // thus the last whole one, where the keyboard should come in.
  table_.verticalScrollBar()->setValue(200);
  for (int row = 0; row < 10; ++row) {
    const BXKTableRowView* const view = table_.rowViewAtRow(row, false);
    const bool shown = row >= 4 && row <= 6;
    EXPECT_EQ(view && view->isVisible(), shown) << row;
  }

  table_.setFocus(Qt::TabFocusReason);
  EXPECT_EQ(table_.currentRow(), 5) << "row 6 shows only in part; row 1 is out of sight";
  EXPECT_EQ(table_.verticalScrollBar()->value(), 200) << "coming in scrolls nothing";

  // The button lies at 330 to 350 in the content, below the view's end at 320, so taking the focus
  // has to scroll the table before the button can be seen.
  auto* const play = table_.rowViewAtRow(6, false)->findChild<QPushButton*>();
  play->setFocus(Qt::TabFocusReason);
  const QRect shown(play->mapTo(table_.viewport(), QPoint(0, 0)), play->size());
  EXPECT_TRUE(table_.viewport()->rect().contains(shown)) << shown.y();
}

// Tab into a list whose view lies inside a long message, as a conversation
// scrolled by a reader: the place stays, on the table's own scrolling and
// in a scroll area that moves the whole table alike. A row that fits is
// still brought whole into view.
TEST_F(BXKTableViewTest, ComingInKeepsTheReadingPlaceInsideALongRow) {
  // place is the scroll value before Tab, entered the row expected to become current, and
  // placeAfter the value expected then. The view is 200 high. In the first case it shows 300 to
  // 500, all inside row 1, and must stay there. In the second it shows 100 to 300, with no row
  // whole; row 0 is entered and, being only 190 high, is scrolled fully into view at 0.
  const struct {
    const char* name;
    std::vector<int> heights;
    int place;
    int entered;
    int placeAfter;
  } cases[] = {
      {"inside a long message", {40, 1000, 40}, 300, 1, 300},
      {"a row that fits, partly shown", {190, 190, 190}, 100, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool inScrollArea : {false, true}) {
      SCOPED_TRACE(inScrollArea ? "in a scroll area" : "alone");
      Rows rows;
      rows.heights = c.heights;
      // A scroll area inside a window, as the conversation's is.
      QWidget window;
      QScrollArea& area = *new QScrollArea(&window);
      // Held by a unique_ptr because the owner differs: in the scroll area, setWidget takes the
      // released table over, while a table on its own is freed here. The reference stays good in
      // both cases.
      auto table = std::make_unique<BXKTableView>();
      BXKTableView& list = *table;
      list.setDataSource(&rows);
      list.setDelegate(&rows);
      QScrollBar* bar = list.verticalScrollBar();
      if (inScrollArea) {
        int total = 0;
        for (const int height : c.heights) total += height;
        // The table is made as tall as all its rows, so the outer area does the scrolling and its
        // bar is the one to watch.
        list.resize(250, total);
        area.setWidget(table.release());
        area.resize(270, 200);
        window.resize(270, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        bar = area.verticalScrollBar();
      } else {
        list.resize(250, 200);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
      }
      list.reloadData();
      list.window()->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(list.window()));
      bar->setValue(c.place);
      // Showing the window gave it the keyboard: Tab comes in anew.
      list.clearFocus();
      list.setFocus(Qt::TabFocusReason);
      EXPECT_EQ(list.currentRow(), c.entered);
      EXPECT_EQ(bar->value(), c.placeAfter);
      list.setDataSource(nullptr);
      list.setDelegate(nullptr);
    }
  }
}

TEST_F(BXKTableViewTest, TheKeyboardWalksTheRowsThatTakeAClickAndActsAsAClick) {
  rows_.titles = {1};
  Show({30, 30, 30, 30}, 400);
  table_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&table_));
  // Activating the window may already have given the table the focus, so it is cleared to see the
  // state without the keyboard.
  table_.clearFocus();
  EXPECT_EQ(FocusRing(table_), nullptr) << "no frame without the keyboard";
  table_.setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(table_.hasFocus());
  EXPECT_EQ(table_.currentRow(), 0);
  struct Step {
    Qt::Key key;
    int current;
    int selected;
  };
  // Each step names the key, then the current and the selected row expected after it. Down from 0
  // skips the refused row 1 and lands on 2; a second Up at row 0 stays there. Moving never
  // selects: only Return, Space and Enter do, which makes the three changes counted below.
  const Step steps[] = {
      {Qt::Key_Down, 2, -1}, {Qt::Key_Return, 2, 2}, {Qt::Key_Up, 0, 2},
      {Qt::Key_Up, 0, 2},    {Qt::Key_End, 3, 2},    {Qt::Key_Space, 3, 3},
      {Qt::Key_Home, 0, 3},  {Qt::Key_Enter, 0, 0},  {Qt::Key_Down, 2, 0},
  };
  for (const Step& step : steps) {
    QTest::keyClick(&table_, step.key);
    EXPECT_EQ(table_.currentRow(), step.current) << step.key;
    EXPECT_EQ(table_.selectedRow(), step.selected) << step.key;
    QWidget* const ring = FocusRing(table_);
    ASSERT_NE(ring, nullptr) << step.key;
    // Nothing is scrolled here, so content and viewport coordinates are the same and the two
    // rectangles can be compared directly.
    EXPECT_EQ(ring->geometry(), table_.rectOfRow(step.current)) << step.key;
  }
  EXPECT_EQ(rows_.changes, 3);

  // Assistive technology reads a list of named items, the keyboard's one focused.
  QAccessibleInterface* const list = QAccessible::queryAccessibleInterface(&table_);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::List);
  // The refused row 1 counts as an item too, but the focus frame, also a child of the viewport,
  // does not.
  ASSERT_EQ(list->childCount(), 4);
  for (int row = 0; row < 4; ++row) {
    QAccessibleInterface* const item = list->child(row);
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_EQ(item->text(QAccessible::Name), QStringLiteral("row %1").arg(row));
    EXPECT_EQ(item->parent(), list);
    EXPECT_EQ(list->indexOfChild(item), row);
    // The last steps selected row 0 with Enter and then moved down to row 2, so selected and
    // focused fall on different items.
    EXPECT_EQ(item->state().selected, row == 0) << row;
    EXPECT_EQ(item->state().focused, row == 2) << row;
  }
  // Compares pointers, so the list must give the same interface object each time it is asked for a
  // row.
  EXPECT_EQ(list->focusChild(), list->child(2));

  table_.clearFocus();
  EXPECT_EQ(FocusRing(table_), nullptr);
}

}  // namespace
