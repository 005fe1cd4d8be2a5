#ifndef BRIXO_TESTS_APP_SUPPORT_WIDGET_PIXELS_H_
#define BRIXO_TESTS_APP_SUPPORT_WIDGET_PIXELS_H_

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QStringList>

class QWidget;

namespace brixo::test {

// What the widget and its children paint themselves, on a transparent
// picture of its size (no window background, nothing of its parents).
QImage RenderOwnPixels(QWidget& widget);

// The smallest rectangle holding every pixel that is not fully transparent;
// empty when there is none.
QRect InkBounds(const QImage& image);

bool IsFullyTransparent(const QImage& image);

// What the top-level `window` shows: the screen's pixels where the platform
// reads them back (X, offscreen), else the window drawn afresh.
QImage ShownPixels(QWidget& window);

// Whether nearly every pixel `widget` paints alone stands out from the
// background at its place in `shown`, a picture of its window.
bool ShowsOwnInk(const QImage& shown, QWidget& widget);

// The texts of the visible labels under `root` whose own ink shows at their
// place in `shown`, a picture of root's window: a label counts when nearly
// every pixel it paints alone stands out from the background there.
QStringList PaintedLabelTexts(const QImage& shown, QWidget& root);

// A 4 x 4 picture of one colour as PNG bytes, as a server sends an avatar.
QByteArray SolidPng(const QColor& color);

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_WIDGET_PIXELS_H_
