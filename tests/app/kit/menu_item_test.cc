/*
 * Checks a menu action that carries its own widget, from the item through its view down to the
 * label that draws the title. Looks are judged by rendering the view to pixels, and behaviour by
 * sending it events and recording the signals that follow. An item hands its title to the view
 * when it is built, while a font set later on the item still travels down to the label. Inside a
 * QMenu a click on the view closes the menu and triggers the action, and elsewhere it does
 * neither.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "app/kit/Views/BXKLabel.h"
#include "app/kit/Views/BXKMenuItem.h"
#include "app/kit/Views/BXKMenuItemView.h"
#include "tests/app/support/app_test.h"
#include "tests/app/support/widget_pixels.h"

namespace {

using brixo::test::InkBounds;
using brixo::test::RenderOwnPixels;
using brixo::test::WaitFor;

TEST(BXKMenuItemTest, ViewShowsTheTitleCentredIn99By30) {
  BXKMenuItem item(QStringLiteral("Preferences"), QKeySequence(Qt::CTRL | Qt::Key_Comma));
  EXPECT_EQ(item.text(), QStringLiteral("Preferences"));
  EXPECT_EQ(item.shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
  EXPECT_EQ(item.titleFont().pixelSize(), 14);

  const BXKMenuItemView& view = item.itemView();
  EXPECT_EQ(item.defaultWidget(), &view);
  EXPECT_EQ(view.size(), QSize(99, 30));
  EXPECT_EQ(view.title(), QStringLiteral("Preferences"));
  const QRect ink = InkBounds(RenderOwnPixels(item.itemView()));
  ASSERT_FALSE(ink.isEmpty());
  // Pixel columns run from 0 to 98, so `98 - right` is the right margin. Ink from column 12 to 85
  // leaves margins of 12 and 13, within the two pixels allowed for glyph shapes and rounding.
  EXPECT_LE(std::abs(ink.left() - (98 - ink.right())), 2) << "centred across";

  const BXKLabel& label = view.titleLabel();
  EXPECT_EQ(label.text(), QStringLiteral("Preferences"));
  EXPECT_EQ(label.geometry(), QRect(0, 0, 99, 30)) << "once laid out";
  EXPECT_EQ(label.font().pixelSize(), 14);
  EXPECT_EQ(label.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

TEST(BXKMenuItemTest, TitleFontReachesTheLabelAndOutlivesLayout) {
  BXKMenuItem item(QStringLiteral("Bold"));
  QFont bold = item.titleFont();
  bold.setBold(true);
  item.setTitleFont(bold);
  EXPECT_TRUE(item.titleFont().bold());
  EXPECT_TRUE(item.itemView().titleFont().bold());
  EXPECT_TRUE(item.itemView().titleLabel().font().bold());

  // Resizing to the current size would change nothing, so the height goes to 31 and back to 30.
  item.itemView().resize(99, 31);
  item.itemView().resize(99, 30);
  EXPECT_TRUE(item.itemView().titleLabel().font().bold()) << "layout keeps it";
}

TEST(BXKMenuItemTest, LaterTitleChangesStayOffTheView) {
  BXKMenuItem item(QStringLiteral("first"));
  // Changes the action's own text only. The view keeps the title it was built with until its
  // setTitle is called.
  item.setText(QStringLiteral("new"));
  EXPECT_EQ(item.itemView().title(), QStringLiteral("first"));
  EXPECT_EQ(item.itemView().titleLabel().text(), QStringLiteral("first"));

  item.itemView().setTitle(QStringLiteral("set on the view"));
  EXPECT_EQ(item.itemView().titleLabel().text(), QStringLiteral("set on the view"));
}

TEST(BXKMenuItemTest, HoverLightsTheBackground) {
  BXKMenuItem item(QStringLiteral("Hover"));
  BXKMenuItemView& view = item.itemView();
  const QPoint corner(1, 1);  // away from the title
  // Zero alpha means that the view paints no background of its own until it is hovered.
  EXPECT_EQ(qAlpha(RenderOwnPixels(view).pixel(corner)), 0);

  // Sent straight to the view, so the result does not depend on where the real pointer is.
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QApplication::sendEvent(&view, &enter);
  // qRgb gives an alpha of 255, so this also checks that the highlight is opaque.
  EXPECT_EQ(RenderOwnPixels(view).pixel(corner), qRgb(217, 240, 240));

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&view, &leave);
  EXPECT_EQ(qAlpha(RenderOwnPixels(view).pixel(corner)), 0);
}

TEST(BXKMenuItemTest, APressClosesTheMenuThenTriggersTheItemOnce) {
  QMenu menu;
  // The menu is the parent and deletes both items, which is why they are made with new while the
  // menu is on the stack.
  auto* const first = new BXKMenuItem(QStringLiteral("First"), {}, &menu);
  auto* const second = new BXKMenuItem(QStringLiteral("Second"), {}, &menu);
  menu.addAction(first);
  menu.addAction(second);
  QStringList order;
  QObject::connect(&menu, &QMenu::aboutToHide, [&order] { order << "hide"; });
  QObject::connect(second, &QAction::triggered, [&order, &menu] {
    // Notes whether the menu was still up when the action fired, so a trigger that comes too early
    // shows in the recorded text as well as in the order.
    order << (menu.isVisible() ? "triggered while shown" : "triggered");
  });
  QSignalSpy menuTriggered(&menu, &QMenu::triggered);
  QSignalSpy firstTriggered(first, &QAction::triggered);
  menu.popup(QPoint(20, 20));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));

  BXKMenuItemView& view = second->itemView();
  EXPECT_EQ(view.parentWidget(), &menu);
  EXPECT_GT(view.y(), 0) << "below the first item";
  EXPECT_EQ(view.titleLabel().geometry(), QRect(0, 0, 99, 30)) << "the title stays in its view";

  QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(50, 15));
  ASSERT_TRUE(WaitFor([&menu] { return !menu.isVisible(); }));
  // The menu may be hidden before the action fires, so pending events are run first. This lets a
  // late trigger arrive, and a second one would show in the counts below.
  brixo::test::DrainEvents();
  EXPECT_EQ(order, QStringList({"hide", "triggered"}));
  ASSERT_EQ(menuTriggered.count(), 1);
  EXPECT_EQ(menuTriggered.first().first().value<QAction*>(), second);
  EXPECT_EQ(firstTriggered.count(), 0);
}

// Covers two cases: a bare view inside a plain widget, and the view of an item that was added to
// no menu. The first click must also leave the surrounding window open.
TEST(BXKMenuItemTest, APressOutsideAMenuOnlyPresses) {
  QWidget parent;
  BXKMenuItemView view(&parent);
  view.resize(99, 30);
  BXKMenuItem item(QStringLiteral("Loose"));
  QSignalSpy triggered(&item, &QAction::triggered);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  QTest::mouseClick(&view, Qt::LeftButton);
  QTest::mouseClick(&item.itemView(), Qt::LeftButton);
  EXPECT_EQ(triggered.count(), 0);
  EXPECT_TRUE(parent.isVisible());
}

}  // namespace
