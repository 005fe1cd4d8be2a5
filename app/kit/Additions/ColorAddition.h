#ifndef BRIXO_APP_KIT_ADDITIONS_COLOR_ADDITION_H_
#define BRIXO_APP_KIT_ADDITIONS_COLOR_ADDITION_H_

#include <QColor>
#include <QString>
#include <cstdint>

namespace bxk {

// The opaque colour 0xRRGGBB of the lowest 24 bits; higher bits are ignored.
QColor colorWithHexRGB(uint32_t rgb);

// "RRGGBB" with an optional "0x" and then "#" in front (any case, white space
// around it); any other text gives the clear colour. A pair that does not
// start with a hex digit reads as 0.
QColor colorWithHexString(const QString& text);

// colorWithHexRGB of the lowest 24 bits.
QColor colorFromInt(int32_t value);

// The text read as one hex number (leading white space and "0x" allowed,
// "#" not), its lowest 24 bits with `alpha`; black when no number is there.
QColor colorWithHex(const QString& text, double alpha);

}  // namespace bxk

#endif  // BRIXO_APP_KIT_ADDITIONS_COLOR_ADDITION_H_
