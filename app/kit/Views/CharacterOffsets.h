#ifndef BRIXO_APP_KIT_VIEWS_CHARACTER_OFFSETS_H_
#define BRIXO_APP_KIT_VIEWS_CHARACTER_OFFSETS_H_

#include <QString>

// Assistive technology counts a text in characters (code points); Qt's
// texts count UTF-16 units, two for an emoji. These go between the two.
namespace bxk {

// The UTF-16 index of the character at `characters` in `text`, clamped to it.
int unitsAtCharacter(const QString& text, int characters);
// The characters that start before the UTF-16 index `units` of `text`.
int charactersBeforeUnit(const QString& text, int units);

}  // namespace bxk

#endif  // BRIXO_APP_KIT_VIEWS_CHARACTER_OFFSETS_H_
