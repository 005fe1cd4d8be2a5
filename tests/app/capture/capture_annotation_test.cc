/*
 * Drives screen captures with simulated mouse input and checks the shapes drawn on them, the
 * toolbar and what a finished capture hands over. A test selects a region, chooses a tool, drags
 * shapes into the drawing layer, and ends the capture with OK, a double click or cancel; the
 * driver records the values that come with the end. Points given to the driver are in screen
 * coordinates, while the resulting picture starts at the selection's top-left corner, so pixel
 * checks subtract (100, 100).
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <functional>
#include <vector>

#include "app/capture/DrawPathView.h"
#include "app/capture/ImageButton.h"
#include "app/capture/SnipManager.h"
#include "app/capture/SnipView.h"
#include "app/capture/SnipWindowController.h"
#include "app/capture/ToolContainer.h"
#include "app/kit/BXKImage.h"
#include "tests/app/support/app_test.h"
#include "tests/app/support/capture_driver.h"
#include "tests/app/support/widget_pixels.h"

namespace {

using brixo::test::CaptureDriver;
using brixo::test::DrainEvents;
using brixo::test::InkBounds;
using brixo::test::kLeftScreen;
using brixo::test::PositionPicture;
using brixo::test::RenderOwnPixels;

using brixo::test::snipManager;

// Covers x from 100 to 400 and y from 100 to 300, so the picture is 300 by 200.
const QRectF kSelection(100, 100, 300, 200);

// Takes a range instead of one exact colour, so a slightly blended stroke pixel still counts.
bool isRed(QRgb pixel) { return qRed(pixel) > 180 && qGreen(pixel) < 80 && qBlue(pixel) < 80; }

class CaptureAnnotationTest : public brixo::test::AppTest {
 protected:
  // The driver goes first, while what the base set up is still there.
  void TearDown() override {
    driver_.reset();
    AppTest::TearDown();
  }

  // A capture with kSelection chosen on the left screen.
  void selectRegion() {
    driver_->start();
    // QRectF's bottomRight() is (400, 300), just past the last pixel. The drag ends at (399, 299),
    // which gives the full 300 by 200 selection.
    driver_->select(kSelection.topLeft(), kSelection.bottomRight() - QPointF(1, 1));
    ASSERT_EQ(driver_->controller(0).captureWindowRect(), kSelection);
  }

  // A whole drag in screen coordinates. Pending events are handled before it returns, so callers
  // can check the layer at once.
  void draw(const QPointF& from, const QPointF& to) {
    driver_->press(from);
    driver_->dragTo(to);
    driver_->release(to);
    DrainEvents();
  }

  DrawPathView& layer() const { return *driver_->view(0).pathView(); }

  // The picture of the last end of a capture; null without one.
  QImage endPicture() const {
    // back() must not be called on an empty list. An end without an "image" value, as after
    // cancel, also gives a null picture.
    if (driver_->captureEnds().empty()) return {};
    return driver_->captureEnds().back().value(QStringLiteral("image")).value<QImage>();
  }

  std::unique_ptr<CaptureDriver> driver_ = std::make_unique<CaptureDriver>();
};

TEST_F(CaptureAnnotationTest, ShapesTooThinToSeeAreNotDrawn) {
  struct Case {
    const char* what;
    int tool;
    QPointF to;  // from (200, 200)
    bool drawn;
  };
  // For arrows the length is not what counts: 4 right and 4 up is about 5.7 long and stays
  // invisible, while 5 right is drawn. Rectangles are not symmetric either: height 0 leaves a
  // visible line, width 0 leaves nothing.
  const std::vector<Case> cases = {
      {"arrow 4 right, 4 up", ToolContainer::kArrowTag, QPointF(204, 196), false},
      {"arrow 5 right", ToolContainer::kArrowTag, QPointF(205, 200), true},
      {"rectangle of height 0: a line", ToolContainer::kRectTag, QPointF(300, 200), true},
      {"rectangle of width 0", ToolContainer::kRectTag, QPointF(200, 280), false},
      {"ellipse of width 0", ToolContainer::kEllipseTag, QPointF(200, 280), false},
      {"a click without a drag", ToolContainer::kRectTag, QPointF(200, 200), false},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so that the layer holds that case's shape alone.
    selectRegion();
    driver_->chooseTool(c.tool);
    draw(QPointF(200, 200), c.to);
    // Even a shape too thin to see is stored; it just leaves no ink.
    ASSERT_EQ(layer().rectArray().size(), 1u) << c.what;
    EXPECT_EQ(InkBounds(RenderOwnPixels(layer())).isEmpty(), !c.drawn) << c.what;
    snipManager().endCapture();
  }
}

TEST_F(CaptureAnnotationTest, TheChosenToolLightsUpAndCancelOrOKChangeNoPicture) {
  struct Tool {
    int tag;
    QString name;
  };
  // Kept in the order of the tags, because check() below finds a button's name at index tag -
  // kRectTag. The three tags must stay consecutive, with the rectangle first.
  const std::vector<Tool> tools = {{ToolContainer::kRectTag, QStringLiteral("rect")},
                                   {ToolContainer::kEllipseTag, QStringLiteral("ellipse")},
                                   {ToolContainer::kArrowTag, QStringLiteral("arrow")}};
  // Compares pixels, so two separately loaded copies of one image count as equal.
  const auto shows = [](const ImageButton* button, const QString& image) {
    return button->image().toImage() == BXKImage::named(image).toImage();
  };
  for (const int ending : {ToolContainer::kCancelTag, ToolContainer::kOKTag}) {
    for (const Tool& chosen : tools) {
      selectRegion();
      driver_->chooseTool(chosen.tag);
      // The same bar is read again after the capture has ended, so it has to live on past that
      // point.
      const ToolContainer* const bar = driver_->view(0).toolContainer();
      const auto check = [&](const char* when) {
        for (const ImageButton* button :
             {bar->rectButton(), bar->ellipseButton(), bar->arrowButton()}) {
          const QString& name = tools[button->tag() - ToolContainer::kRectTag].name;
          const QString state = button->tag() == chosen.tag ? "effect" : "ineffect";
          EXPECT_TRUE(shows(button, "ScreenCapture_toolbar_" + name + "_" + state))
              << when << ": " << qPrintable(name) << " after choosing " << qPrintable(chosen.name);
        }
        // Cancel and OK keep their normal picture in both checks, including the one made just
        // after one of them was chosen.
        EXPECT_TRUE(shows(bar->cancelButton(), "ScreenCapture_toolbar_cross_normal")) << when;
        EXPECT_TRUE(shows(bar->okButton(), "ScreenCapture_toolbar_tick_normal")) << when;
      };
      check("chosen");
      driver_->chooseTool(ending);
      EXPECT_FALSE(snipManager().isWorking());
      check(ending == ToolContainer::kOKTag ? "after OK" : "after cancel");
    }
  }
}

TEST_F(CaptureAnnotationTest, StrayPressesChangeNothing) {
  selectRegion();
  ToolContainer* const bar = driver_->view(0).toolContainer();
  const QRect barFrame = bar->geometry();
  // Between the rectangle and the ellipse button.
  QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(41, 13));
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(snipManager().captureState(), SnipManager::kStateSelected);

  // With a tool chosen, a drag that starts inside the selection would draw a shape.
  driver_->chooseTool(ToolContainer::kRectTag);
  // Outside the selection: no shape, no move.
  draw(QPointF(500, 500), QPointF(150, 150));
  // The drag ends inside the selection, at (150, 150), so it is the start at (500, 500) that rules
  // it out. Neither a finished shape nor one in progress may remain.
  EXPECT_TRUE(layer().rectArray().empty());
  EXPECT_FALSE(layer().currentInfo().has_value());
  EXPECT_EQ(driver_->controller(0).captureWindowRect(), kSelection);
  EXPECT_EQ(bar->geometry(), barFrame);
  EXPECT_TRUE(bar->isVisible());
}

TEST_F(CaptureAnnotationTest, ShapesDrawnSoFarStayWhenAnotherToolIsChosen) {
  selectRegion();
  driver_->chooseTool(ToolContainer::kRectTag);
  // The address is kept to show that choosing another tool goes on with the same layer; a new one
  // would lose the first shape.
  const DrawPathView* const first = &layer();
  EXPECT_EQ(first->geometry(), kSelection.toRect());
  draw(QPointF(150, 150), QPointF(250, 250));
  driver_->chooseTool(ToolContainer::kEllipseTag);
  draw(QPointF(260, 150), QPointF(350, 250));
  EXPECT_EQ(&layer(), first);
  ASSERT_EQ(layer().rectArray().size(), 2u);
  EXPECT_EQ(layer().rectArray()[0].drawType, DrawPathInfo::kRectangle);
  EXPECT_EQ(layer().rectArray()[1].drawType, DrawPathInfo::kEllipse);
  // Shape points stay in screen coordinates, although the layer itself begins at (100, 100).
  EXPECT_EQ(layer().rectArray()[1].endPoint, QPointF(350, 250));
}

TEST_F(CaptureAnnotationTest, OKHandsOverTheSelectedPartAndPutsItOnTheClipboard) {
  const std::vector<std::pair<const char*, std::function<void()>>> endings = {
      {"OK button", [this] { driver_->chooseTool(ToolContainer::kOKTag); }},
      {"double click", [this] { driver_->doubleClick(QPointF(200, 200)); }},
  };
  const QImage screen = PositionPicture(kLeftScreen.size(), 40);
  for (const auto& [what, finish] : endings) {
    // Text placed beforehand shows later whether the clipboard was replaced or merely added to.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    selectRegion();
    finish();
    ASSERT_FALSE(snipManager().isWorking()) << what;
    EXPECT_EQ(driver_->captureEnds().back().keys(), QStringList{"image"}) << what;
    const QImage picture = endPicture();
    ASSERT_EQ(picture.size(), kSelection.size().toSize()) << what;
    const QRgb centre = picture.pixel(150, 100);
    // The picture's pixel (150, 100) plus the selection's corner (100, 100) is the screen's pixel
    // (250, 200). The checks allow a difference of 8 per channel.
    const QRgb original = screen.pixel(250, 200);
    EXPECT_NEAR(qRed(centre), qRed(original), 8) << what;
    EXPECT_NEAR(qGreen(centre), qGreen(original), 8) << what;
    EXPECT_NEAR(qBlue(centre), qBlue(original), 8) << what;
    const QImage onClipboard = QApplication::clipboard()->image();
    EXPECT_EQ(onClipboard.size(), picture.size()) << what;
    EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasText()) << what;
  }
}

TEST_F(CaptureAnnotationTest, ThePictureHasTheFinishedShapesCutAtTheSelection) {
  selectRegion();
  driver_->chooseTool(ToolContainer::kRectTag);
  // Its top edge runs past the selection's right edge.
  draw(QPointF(150, 150), QPointF(600, 250));
  // Still being dragged when OK comes.
  driver_->press(QPointF(120, 260));
  // No release follows, so this second rectangle is unfinished when OK is chosen.
  driver_->dragTo(QPointF(180, 290));
  EXPECT_FALSE(InkBounds(RenderOwnPixels(layer())).isEmpty());
  driver_->chooseTool(ToolContainer::kOKTag);
  const QImage picture = endPicture();
  ASSERT_EQ(picture.size(), QSize(300, 200));
  // Picture coordinates: the selection's top-left is (0, 0).
  EXPECT_TRUE(isRed(picture.pixel(100, 50))) << "the finished shape";
  // Column 298 is screen x 398, next to the selection's right edge at 400. Row 50 is screen y 150,
  // the top edge of the rectangle, which was dragged on to x 600.
  EXPECT_TRUE(isRed(picture.pixel(298, 50))) << "cut at the edge, not dropped";
  // This is screen (120, 275), on the left side of the unfinished rectangle, which runs from y 260
  // to 290. It would be red if that shape had been included.
  EXPECT_FALSE(isRed(picture.pixel(20, 175))) << "the shape still being dragged";
}

TEST_F(CaptureAnnotationTest, CancelAfterDrawingHandsOverNothing) {
  QApplication::clipboard()->setText(QStringLiteral("before"));
  selectRegion();
  driver_->chooseTool(ToolContainer::kArrowTag);
  draw(QPointF(150, 150), QPointF(300, 250));
  driver_->chooseTool(ToolContainer::kCancelTag);
  EXPECT_FALSE(snipManager().isWorking());
  // Cancelling still reports an end, but one with no values, unlike OK, which brings an image.
  ASSERT_EQ(driver_->captureEnds().size(), 1u);
  EXPECT_TRUE(driver_->captureEnds().back().isEmpty());
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
}

}  // namespace
