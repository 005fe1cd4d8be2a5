/*
 * Builds a still picture of a capture in progress without grabbing the real screen. One painted
 * desktop is used twice: a darkened copy fills the background label, and the bright original goes
 * to the SnipView, which gets the selection. The page then sets up the tool bar, presses its arrow
 * button with a synthetic mouse event and adds three shapes. The capture state it sets lives in
 * the shared SnipManager, not in the page.
 */
#include "app/gallery/CaptureGalleryViewController.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include "app/capture/DrawPathView.h"
#include "app/capture/ImageButton.h"
#include "app/capture/SnipManager.h"
#include "app/capture/SnipView.h"
#include "app/capture/ToolContainer.h"
#include "ui_CaptureGalleryViewController.h"

namespace {

const QSize kScreen(800, 500);
// Covers x 220 to 600 and y 110 to 350, so it cuts across both painted windows.
const QRectF kSelection(220, 110, 380, 240);

void paintWindow(QPainter& painter, const QRect& frame, const QColor& title, const QString& text) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xF4, 0xF4, 0xF4));
  painter.drawRoundedRect(frame, 6, 6);
  painter.setBrush(title);
  painter.drawRoundedRect(QRect(frame.x(), frame.y(), frame.width(), 26), 6, 6);
  painter.setPen(QColor(0x33, 0x33, 0x33));
  // The text starts 40 below the top, clear of the 26 high title bar. A 300 by 220 frame leaves it
  // 268 by 164.
  painter.drawText(frame.adjusted(16, 40, -16, -16), Qt::TextWordWrap, text);
}

// What the screen showed when the capture started.
QImage madeUpDesktop() {
  QImage desktop(kScreen, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&desktop);
  QLinearGradient sky(0, 0, kScreen.width(), kScreen.height());
  sky.setColorAt(0, QColor(0x3A, 0x6E, 0xA5));
  sky.setColorAt(1, QColor(0x9C, 0xC9, 0xB4));
  // A new QImage holds undefined pixels; this fill covers them all before anything else is drawn.
  painter.fillRect(desktop.rect(), sky);
  painter.setRenderHint(QPainter::Antialiasing);
  paintWindow(painter, QRect(40, 60, 300, 220), QColor(0x1D, 0x9B, 0x6C),
              QStringLiteral("#general\n\nAda: the build is green again.\nBob: shipping it."));
  // Painted second, so it lies over the first window where they meet, x 260 to 340 and y 150 to
  // 280.
  paintWindow(painter, QRect(260, 150, 420, 280), QColor(0x44, 0x4A, 0x57),
              QStringLiteral("Release checklist\n\n1. Tag the build\n2. Update the notes\n"
                             "3. Tell the team"));
  return desktop;
}

QImage dimmed(const QImage& image) {
  // A deep copy, so the caller's desktop stays bright.
  QImage dark = image.copy();
  QPainter painter(&dark);
  painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
  // Black at alpha 84 of 255 takes away about a third: a channel of 156 drops to about 105.
  painter.fillRect(dark.rect(), QColor(0, 0, 0, 84));
  return dark;
}

// A press as the user makes it, so the bar lights the tool up itself.
void pressButton(QWidget& button) {
  const QPointF at(4, 4);
  QMouseEvent event(QEvent::MouseButtonPress, at, button.mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  // sendEvent delivers before it returns and does not take the event over, so one on the stack
  // will do.
  QApplication::sendEvent(&button, &event);
}

}  // namespace

CaptureGalleryViewController::CaptureGalleryViewController()
    : ui_(std::make_unique<Ui::CaptureGalleryViewController>()) {}

CaptureGalleryViewController::~CaptureGalleryViewController() = default;

void CaptureGalleryViewController::setupUi(QWidget* root) { ui_->setupUi(root); }

void CaptureGalleryViewController::viewDidLoad() {
  // Shapes show only while annotating; this program runs no capture.
  SnipManager::sharedManager()->setCaptureState(SnipManager::kStateAnnotating);
  const QImage desktop = madeUpDesktop();
  ui_->dimmedScreenLabel->setPixmap(QPixmap::fromImage(dimmed(desktop)));
  SnipView* const view = ui_->snipView;
  view->setupTrackingArea(QRect(QPoint(0, 0), kScreen));
  view->setImage(desktop);
  view->setDrawingRect(kSelection);
  view->setupTool();
  view->showToolkit();
  // Reaches through the tool container unchecked, so it stays after setupTool and showToolkit.
  pressButton(*view->toolContainer()->arrowButton());
  view->setupDrawPath();
  DrawPathView* const shapes = view->pathView();
  // The points of all three shapes fall within the ranges of kSelection. pathView() is used
  // unchecked, so setupDrawPath has to come first.
  shapes->addShape({QPointF(250, 140), QPointF(400, 220), DrawPathInfo::kRectangle});
  shapes->addShape({QPointF(430, 250), QPointF(570, 330), DrawPathInfo::kEllipse});
  shapes->addShape({QPointF(300, 320), QPointF(420, 235), DrawPathInfo::kArrow});
}
