#ifndef BRIXO_APP_KIT_ADDITIONS_IMAGE_ADDITION_H_
#define BRIXO_APP_KIT_ADDITIONS_IMAGE_ADDITION_H_

#include <QMarginsF>
#include <QPixmap>
#include <QSize>

// Stretched copies of an image; the image itself stays as it is. A target
// with no area gives a null pixmap.
namespace bxk {

// The image at `size` with its corners (the insets) unscaled and the edges
// and centre between them scaled.
QPixmap stretchableImageWithSize(const QPixmap& image, const QSize& size, const QMarginsF& insets);

// As above with only the image's centre point stretched: insets top h/2,
// left w/2, bottom h/2 - 1, right w/2 - 1 of its own size w x h.
QPixmap stretchableImageByCenterPointWithSize(const QPixmap& image, const QSize& size);

// An image `left + middle + right` wide and as high as `image`: its caps as
// they are, the part between them scaled to `middle`.
QPixmap stretchableImageWithLeftCapWidth(const QPixmap& image, float left, float middle,
                                         float right);

}  // namespace bxk

#endif  // BRIXO_APP_KIT_ADDITIONS_IMAGE_ADDITION_H_
