/*
 * Builds a fixed row of five image buttons and turns a click on one of them into a single callback
 * carrying that button's tag. The constructor makes the buttons through addButton, which routes
 * their actions to onToolClick. There a drawing tool first swaps the images so that it alone looks
 * chosen, and then the callback runs for whichever button was clicked.
 */
#include "app/capture/ToolContainer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/capture/ImageButton.h"
#include "app/capture/SnipUtil.h"
#include "app/kit/BXKImage.h"

namespace {

constexpr int kButtonWidth = 28;
constexpr double kBarCornerRadius = 3;
const QColor kBarColor(0, 0, 0, 204);

struct Tool {
  int tag;
  const char* idle;
  const char* chosen;
};

// The order must stay that of drawingButtons in onToolClick and of the indices the constructor
// uses, since images and buttons are paired by position.
constexpr Tool kDrawingTools[] = {
    {ToolContainer::kRectTag, "ScreenCapture_toolbar_rect_ineffect",
     "ScreenCapture_toolbar_rect_effect"},
    {ToolContainer::kEllipseTag, "ScreenCapture_toolbar_ellipse_ineffect",
     "ScreenCapture_toolbar_ellipse_effect"},
    {ToolContainer::kArrowTag, "ScreenCapture_toolbar_arrow_ineffect",
     "ScreenCapture_toolbar_arrow_effect"},
};

}  // namespace

// Buttons start 35 pixels apart and are 28 wide, which leaves gaps of 7; the last ends at 150 + 28
// = 178, 10 short of kWidth, matching the left margin.
ToolContainer::ToolContainer(QWidget* parent)
    : QWidget(parent),
      rectButton_(addButton(QString::fromLatin1(kDrawingTools[0].idle), kRectTag, 10)),
      ellipseButton_(addButton(QString::fromLatin1(kDrawingTools[1].idle), kEllipseTag, 45)),
      arrowButton_(addButton(QString::fromLatin1(kDrawingTools[2].idle), kArrowTag, 80)),
      cancelButton_(
          addButton(QStringLiteral("ScreenCapture_toolbar_cross_normal"), kCancelTag, 115)),
      okButton_(addButton(QStringLiteral("ScreenCapture_toolbar_tick_normal"), kOKTag, 150)) {
  setAttribute(Qt::WA_TranslucentBackground);
  resize(kWidth, kHeight);
}

ImageButton* ToolContainer::addButton(const QString& image, int tag, int x) {
  std::unique_ptr<ImageButton> button = SnipUtil::createButton(BXKImage::named(image));
  button->setTag(tag);
  button->setAction([this](ImageButton& sender) { onToolClick(sender); });
  button->setParent(this);
  button->setGeometry(x, 0, kButtonWidth, kHeight);
  // The parent set above now owns the button, so the raw pointers kept as members must not be
  // deleted.
  return button.release();
}

void ToolContainer::onToolClick(ImageButton& button) {
  ImageButton* const drawingButtons[] = {rectButton_, ellipseButton_, arrowButton_};
  // Cancel and OK have tags below kRectTag and leave the images alone. Tag 3 gives the ellipse its
  // chosen image and returns the rectangle and the arrow to idle.
  const bool drawingTool = button.tag() >= kRectTag;
  if (drawingTool) {
    for (int i = 0; i < 3; ++i) {
      const Tool& tool = kDrawingTools[i];
      const char* const image = tool.tag == button.tag() ? tool.chosen : tool.idle;
      drawingButtons[i]->setImage(BXKImage::named(QString::fromLatin1(image)));
    }
  }
  if (toolClick_) toolClick_(button.tag());
}

void ToolContainer::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(rect(), kBarCornerRadius, kBarCornerRadius);
  painter.fillPath(shape, kBarColor);
}

void ToolContainer::mousePressEvent(QMouseEvent* event) { event->accept(); }
