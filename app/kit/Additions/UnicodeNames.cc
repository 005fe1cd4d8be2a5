/*
 * Spells a string out as the names ICU has for its characters, with one lookup per code point.
 */
#include "app/kit/Additions/UnicodeNames.h"

#include <unicode/uchar.h>

#include <QStringList>
#include <array>

namespace {

bool onlyJoinsOrStyles(char32_t code) {
  return code == 0x200D || (code >= 0xFE00 && code <= 0xFE0F) ||
         (code >= 0xE0020 && code <= 0xE007F);
}

}  // namespace

namespace bxk {

QString unicodeNames(const QString& text) {
  QStringList names;
  // Works on whole code points, as an emoji such as U+1F600 takes two QChars.
  for (const char32_t code : text.toUcs4()) {
    if (onlyJoinsOrStyles(code)) continue;
    std::array<char, 128> name{};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_charName(static_cast<UChar32>(code), U_UNICODE_CHAR_NAME, name.data(),
                                      static_cast<int32_t>(name.size()), &status);
    // A code point without a name has length 0 and leaves no empty entry.
    if (U_FAILURE(status) || length <= 0) continue;
    names.append(QString::fromLatin1(name.data(), length).toLower());
  }
  return names.join(QStringLiteral(", "));
}

}  // namespace bxk
