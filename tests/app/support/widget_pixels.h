#ifndef BRIXO_TESTS_APP_SUPPORT_WIDGET_PIXELS_H_
#define BRIXO_TESTS_APP_SUPPORT_WIDGET_PIXELS_H_

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>

class QWidget;

namespace brixo::test {

// What the widget and its children paint themselves, on a transparent
// picture of its size (no window background, nothing of its parents).
QImage RenderOwnPixels(QWidget& widget);

// The smallest rectangle holding every pixel that is not fully transparent;
// empty when there is none.
QRect InkBounds(const QImage& image);

bool IsFullyTransparent(const QImage& image);

// A 4 x 4 picture of one colour as PNG bytes, as a server sends an avatar.
QByteArray SolidPng(const QColor& color);

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_WIDGET_PIXELS_H_
