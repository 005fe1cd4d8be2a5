#ifndef BRIXO_APP_KIT_ADDITIONS_STRING_ADDITION_H_
#define BRIXO_APP_KIT_ADDITIONS_STRING_ADDITION_H_

#include <QString>
#include <cstddef>
#include <string>

class BXCChannel;
class BXCUser;
class QFontMetricsF;

// Text helpers of the screens. A character is what the user sees as one: a
// letter with its combining marks counts once. White space is Unicode's
// separators (Zs, Zl, Zp), U+0009 to U+000D and U+0085.
namespace bxk {

// UTF-8 text of the object API as the screens show it.
QString toQString(const std::string& text);

// A name from the server as drawn, on one line: cut to what a line can
// draw (see drawnPart; a cut name ends with "…"), every code point that
// draws nothing (Unicode's Default_Ignorable_Code_Point and format
// characters, Cf), every control (Cc) and line or paragraph separator
// shows as a visible escape such as "[U+202E]", so "report[U+202E]txt.exe"
// can never pass for "reportexe.txt", "Bob[U+200D] Builder" for "Bob
// Builder", nor a name holding a line break for two rows. An emoji
// sequence (a family joined by ZWJ, a flag of tags, a keycap, an emoji
// with its presentation selector) is drawn as the emoji it is. A name that
// mixes scripts as a look-alike would (see mixesScripts), or that a reader
// cannot tell from another name of the team (see TeamNames), ends with a
// small marker. A name that may reorder the text around it (see
// mayReorderAround) is drawn isolated (U+2068 ... U+2069).
QString shownName(const std::string& name);
QString shownName(const QString& name);

// A name's parts as shownName draws them, for a line that lays them out
// itself: the drawn part with its escapes (no marker, not isolated),
// whether that part is cut, and whether the name is marked.
struct ShownNameParts {
  QString text;
  bool cut = false;
  bool marked = false;
};
ShownNameParts shownNameParts(const QString& name);

// What a marked name ends with: a space and a warning sign.
QString lookAlikeMark();

// The text isolated (U+2068 ... U+2069) when it may reorder the text
// around it (see mayReorderAround), as it stands otherwise.
QString isolatedIfReordering(const QString& text);

// The part of a name a line can draw: its first 100 characters, cut at a
// character's end (a "character" longer than 400 UTF-16 units, which no
// script has, between two of its code points). Every costly step on a name
// (escapes, emoji, skeletons, layout) works on this part alone.
struct DrawnName {
  QString text;
  bool cut = false;
};
DrawnName drawnPart(const QString& name);

// The part of a text that a line `width` wide draws in `metrics`'s font,
// cut at a character's end: the characters up to the one that passes the
// width (measured one at a time, then as the run, which kerning and joining
// may draw narrower). Only that part is measured, so an elision or layout
// after it costs what a line holds, not what the text holds.
DrawnName fittingPart(const QString& text, const QFontMetricsF& metrics, double width);

// The form in which two names a reader cannot tell apart are equal: the
// drawn part without what draws nothing, trimmed of white space (runs of
// it made one space), case folded, as its skeleton (UTS #39). Empty for a
// name of white space and invisible characters only.
QString comparisonKey(const QString& name);

// A name set in running text, as a mention is: shown as shownName does and
// isolated (U+2068 ... U+2069), so that it never reorders the text around it.
QString isolatedName(const std::string& name);
QString isolatedName(const QString& name);

// The same escapes without the marker, for a name the user edits.
QString escapedName(const QString& name);

// The tooltip of a name drawn by shownName: for a name that mixes scripts,
// what the marker means and the name with its letters of other scripts
// than its main one escaped ("g[U+0435]neral"); for one a reader cannot
// tell from other names of the team, what tells each of those apart (a
// member's user name and e-mail, a channel's name with white space at its
// ends escaped); empty for any other name. `id` (TeamNames::idOf) is the
// member or channel the name is of, left out of the others.
QString shownNameTip(const QString& name, const QString& id = {});
QString shownNameTip(const std::string& name);
QString shownNameTip(const BXCUser& user);
QString shownNameTip(const BXCChannel& channel);

// True when ICU's spoof checker finds the text mixing scripts beyond what
// its "highly restrictive" level allows (Latin with Cyrillic, say; Latin
// with Han and Kana passes).
bool mixesScripts(const QString& text);

// The text's skeleton as ICU's spoof checker makes it (UTS #39): texts
// drawn alike, "g\u0435neral" and "general", share one. Empty for an empty
// text.
QString skeletonOf(const QString& text);

// True when the text, set in running text, may reorder the text around it:
// it holds a right-to-left letter, an Arabic digit or a character that
// embeds, overrides or isolates. Text of left-to-right letters, digits and
// punctuation alone draws the same isolated or not.
bool mayReorderAround(QStringView text);

// True for a character that draws nothing: a Default_Ignorable_Code_Point
// (Hangul fillers and variation selectors among them) or a format
// character (Cf).
bool isInvisible(char32_t c);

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
