#ifndef BRIXO_APP_KIT_ADDITIONS_STRING_ADDITION_H_
#define BRIXO_APP_KIT_ADDITIONS_STRING_ADDITION_H_

#include <QString>
#include <cstddef>
#include <string>

// Text helpers of the screens. A character is what the user sees as one: a
// letter with its combining marks counts once. White space is Unicode's
// separators (Zs, Zl, Zp), U+0009 to U+000D and U+0085.
namespace bxk {

// UTF-8 text of the object API as the screens show it.
QString toQString(const std::string& text);

// A name from the server as drawn: the characters that reorder the text
// around them (directional embeddings, overrides, isolates and marks) show
// as visible escapes such as "[U+202E]", so "report[U+202E]txt.exe" can
// never pass for "reportexe.txt".
QString shownName(const std::string& name);
QString shownName(const QString& name);

// The character at `index`, counted from 0; "" at or past the end.
QString characterAtIndex(const QString& text, size_t index);

// True when the text holds white space only (or nothing).
bool isBlank(const QString& text);

// The text without white space at either end.
QString trimmed(const QString& text);

// The text as a button or menu item title that shows it literally: Qt reads
// a single "&" there as a mnemonic marker.
QString literalTitle(const QString& text);

// The unrounded height the text needs in the app's font of pixel size
// `fontSize` when it wraps at `width`.
double heightWithWidth(const QString& text, double width, double fontSize);

}  // namespace bxk

#endif  // BRIXO_APP_KIT_ADDITIONS_STRING_ADDITION_H_
