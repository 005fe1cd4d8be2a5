#ifndef BRIXO_APP_KIT_ADDITIONS_UNICODE_NAMES_H_
#define BRIXO_APP_KIT_ADDITIONS_UNICODE_NAMES_H_

#include <QString>

namespace bxk {

// The Unicode names of `text`'s characters, in lower case, apart by ", ":
// what a screen reader says of an emoji it has no name of its own for. The
// characters that only join or style the others (zero width joiners,
// presentation selectors, tag characters) are left out.
QString unicodeNames(const QString& text);

}  // namespace bxk

#endif  // BRIXO_APP_KIT_ADDITIONS_UNICODE_NAMES_H_
