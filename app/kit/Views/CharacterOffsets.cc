/*
 * Converts between code point counts and UTF-16 indexes by walking the text from its start. A
 * surrogate pair counts as one character, and so does a lone surrogate.
 */
#include "app/kit/Views/CharacterOffsets.h"

#include <algorithm>

namespace {

bool startsCharacter(const QString& text, qsizetype index) {
  return !(index > 0 && text.at(index).isLowSurrogate() && text.at(index - 1).isHighSurrogate());
}

}  // namespace

namespace bxk {

int unitsAtCharacter(const QString& text, int characters) {
  qsizetype index = 0;
  for (int counted = 0; counted < characters && index < text.size(); ++counted) {
    // With a letter, an emoji and a letter, 2 characters give index 3: 1 unit plus 2.
    index += text.at(index).isHighSurrogate() && index + 1 < text.size() &&
                     text.at(index + 1).isLowSurrogate()
                 ? 2
                 : 1;
  }
  return static_cast<int>(index);
}

int charactersBeforeUnit(const QString& text, int units) {
  const qsizetype end = std::clamp<qsizetype>(units, 0, text.size());
  int characters = 0;
  for (qsizetype index = 0; index < end; ++index) {
    // An end inside a pair still counts that pair, as its first half lies before the end.
    if (startsCharacter(text, index)) ++characters;
  }
  return characters;
}

}  // namespace bxk
