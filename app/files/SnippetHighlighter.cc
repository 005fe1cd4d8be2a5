/*
 * Splits a snippet into coloured runs in one forward pass, judging by the shape of the text and
 * not by any one language's grammar. The first visible character decides between the markup and
 * the code rules, and both drive the same Scanner, whose position moves only in add. Each pass of
 * the scanning loops takes at least one character or leaves the loop, so scanning ends on any
 * input. No character is dropped or changed: the runs joined in order give back the source.
 */
#include "app/files/SnippetHighlighter.h"

#include <QSet>
#include <algorithm>
#include <functional>

namespace {

using Kind = SnippetHighlighter::Kind;
using Run = SnippetHighlighter::Run;

// One case-sensitive list for several languages, built on first use. Each piece of the literal but
// the last needs its trailing space, or two words fuse into one that matches nothing.
const QSet<QString>& keywords() {
  static const QSet<QString> all = [] {
    const QString words = QStringLiteral(
        "abstract and as asm assert async auto await bool boolean break byte case catch char "
        "checked class const constexpr continue debugger decltype def default del delete do "
        "double elif else elsif enum esac eval except exec explicit export extends extern "
        "final finally fi float for foreach friend from func function global go goto if "
        "implements import in inline instanceof int interface is lambda let local long module "
        "mutable namespace native new nonlocal not null nullptr operator or our override "
        "package pass print private protected public raise readonly register return sealed "
        "short signed sizeof static struct sub super switch synchronized template then this "
        "throw throws transient try typedef typename typeof undefined union unless unsigned "
        "until using var virtual void volatile when where while with yield True False None "
        "true false");
    const QStringList list = words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return QSet<QString>(list.begin(), list.end());
  }();
  return all;
}

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == '$'; }

// Reads one run at a time; `at` is where the next run starts.
class Scanner {
 public:
  explicit Scanner(const QString& text) : text_(text) {}

  bool atEnd() const { return at_ >= text_.size(); }
  // Past the end this gives a null character, which is no digit, letter or space, so callers can
  // look ahead without checking the length.
  QChar peek(qsizetype ahead = 0) const {
    return at_ + ahead < text_.size() ? text_.at(at_ + ahead) : QChar();
  }
  bool startsWith(QLatin1StringView prefix) const {
    return QStringView(text_).mid(at_).startsWith(prefix);
  }

  // Takes the next `length` characters, cut to what is left. A neighbour of the same kind is
  // extended instead of starting a new run: "foo bar" is added as word, space and word but ends up
  // as one plain run.
  void add(Kind kind, qsizetype length) {
    length = std::min(length, text_.size() - at_);
    if (length <= 0) return;
    const QString piece = text_.mid(at_, length);
    if (!runs_.empty() && runs_.back().kind == kind) {
      runs_.back().text += piece;
    } else {
      runs_.push_back({kind, piece});
    }
    at_ += length;
  }

  // Length up to and including `end`, or to the end of the text.
  qsizetype lengthThrough(QLatin1StringView end, qsizetype from) const {
    const qsizetype found = text_.indexOf(end, at_ + from);
    return found < 0 ? text_.size() - at_ : found + end.size() - at_;
  }
  qsizetype lengthToLineEnd() const {
    // Stops before the line break, which is then added as plain space.
    const qsizetype found = text_.indexOf(QLatin1Char('\n'), at_);
    return found < 0 ? text_.size() - at_ : found - at_;
  }
  qsizetype lengthWhile(const std::function<bool(QChar)>& accept, qsizetype from = 0) const {
    // The first `from` characters are taken without being tested.
    qsizetype length = from;
    while (at_ + length < text_.size() && accept(text_.at(at_ + length))) ++length;
    return length;
  }
  // A quoted string with backslash escapes; unterminated runs to the end.
  qsizetype quotedLength(QChar quote) const {
    qsizetype length = 1;
    while (at_ + length < text_.size()) {
      const QChar c = text_.at(at_ + length);
      // An escaped character is stepped over with its backslash, so an escaped quote does not
      // close the string. A backslash at the very end steps past the text, which the final min
      // corrects.
      if (c == QLatin1Char('\\')) {
        length += 2;
        continue;
      }
      ++length;
      if (c == quote) break;
    }
    return std::min(length, text_.size() - at_);
  }
  QString word(qsizetype length) const { return text_.mid(at_, length); }

  // Empties the scanner, so it is called once, after the scan.
  std::vector<Run> takeRuns() { return std::move(runs_); }

 private:
  // Held by reference: the text must outlive the scanner.
  const QString& text_;
  qsizetype at_ = 0;
  std::vector<Run> runs_;
};

bool isType(const QString& word) {
  // Capitalised words with a lower-case letter after the capitals, or C's "_t" names.
  qsizetype i = 0;
  if (word.startsWith(QLatin1Char('_')) || word.startsWith(QLatin1Char('@'))) ++i;
  // "String" and "HTTPServer" pass, since a lower-case letter follows the capitals; "MAX_SIZE"
  // does not, as an underscore follows them.
  const qsizetype capitals = i;
  while (i < word.size() && word.at(i).isUpper()) ++i;
  if (i > capitals && i < word.size() && word.at(i).isLower()) return true;
  return word.size() > 2 && word.endsWith(QLatin1StringView("_t"));
}

// Gives the length of the number at the scanner's position without moving it. For "1.5e-3f" the
// digits and dot give 3, the exponent brings it to 6 and the suffix letter to 7. In "2em" no digit
// follows the e, so "em" is taken as a suffix and the length is 3.
qsizetype numberLength(const Scanner& scanner) {
  if (scanner.startsWith(QLatin1StringView("0x")) || scanner.startsWith(QLatin1StringView("0X"))) {
    return scanner.lengthWhile([](QChar c) { return isWordChar(c); }, 2);
  }
  qsizetype length =
      scanner.lengthWhile([](QChar c) { return c.isDigit() || c == '.' || c == '_'; });
  const QChar after = scanner.peek(length);
  if ((after == 'e' || after == 'E') &&
      (scanner.peek(length + 1).isDigit() ||
       ((scanner.peek(length + 1) == '-' || scanner.peek(length + 1) == '+') &&
        scanner.peek(length + 2).isDigit()))) {
    // The two added characters are the e and the sign or first digit after it, both checked above.
    length = scanner.lengthWhile([](QChar c) { return c.isDigit(); }, length + 2);
  }
  return scanner.lengthWhile([](QChar c) { return c.isLetter(); }, length);
}

// The listed characters can begin a string, comment, number or word of their own, so a punctuation
// run stops before them: in "){//" the run is "){" and the comment is still seen. The run's first
// character is not tested, so a lone slash or dot still counts as punctuation.
bool isPunctuationTail(QChar c) {
  static const QString stops = QStringLiteral(".$@'\"`/\\#");
  return !c.isSpace() && !isWordChar(c) && !stops.contains(c);
}

// The order of the tests matters. Triple quotes come before single ones, or the first two would
// read as an empty string. Digits come before words, since word characters include digits. A hash
// colours the rest of its line as a comment, whatever the language.
void scanCode(Scanner& scanner) {
  while (!scanner.atEnd()) {
    const QChar c = scanner.peek();
    if (c.isSpace()) {
      scanner.add(Kind::Plain, scanner.lengthWhile([](QChar s) { return s.isSpace(); }));
    } else if (scanner.startsWith(QLatin1StringView("//")) || c == '#') {
      scanner.add(Kind::Comment, scanner.lengthToLineEnd());
    } else if (scanner.startsWith(QLatin1StringView("/*"))) {
      scanner.add(Kind::Comment, scanner.lengthThrough(QLatin1StringView("*/"), 2));
    } else if (scanner.startsWith(QLatin1StringView("\"\"\"")) ||
               scanner.startsWith(QLatin1StringView("'''"))) {
      scanner.add(Kind::String,
                  scanner.lengthThrough(QLatin1StringView(c == '"' ? "\"\"\"" : "'''"), 3));
    } else if (c == '"' || c == '\'' || c == '`') {
      scanner.add(Kind::String, scanner.quotedLength(c));
    } else if (c.isDigit() || (c == '.' && scanner.peek(1).isDigit())) {
      scanner.add(Kind::Literal, numberLength(scanner));
    } else if (isWordChar(c) || c == '@') {
      // Starts at 1 because a leading @ is not a word character; "@Override" is then taken whole
      // as a literal.
      const qsizetype length = scanner.lengthWhile(isWordChar, 1);
      const QString word = scanner.word(length);
      if (c == '@') {
        scanner.add(Kind::Literal, length);
      } else if (keywords().contains(word)) {
        scanner.add(Kind::Keyword, length);
      } else {
        scanner.add(isType(word) ? Kind::Type : Kind::Plain, length);
      }
    } else {
      scanner.add(Kind::Punctuation, scanner.lengthWhile(isPunctuationTail, 1));
    }
  }
}

// Reads one tag from its opening bracket. `<a href="x">` gives the tag "<a", a plain space, the
// attribute name "href", the punctuation "=", the attribute value with its quotes and the tag ">".
void scanTag(Scanner& scanner) {
  // The slash of a closing tag is counted in up front, since a slash would otherwise end the name.
  const qsizetype open = scanner.peek(1) == '/' ? 2 : 1;
  scanner.add(Kind::Tag, scanner.lengthWhile(
                             [](QChar c) { return !c.isSpace() && c != '>' && c != '/'; }, open));
  while (!scanner.atEnd()) {
    const QChar c = scanner.peek();
    if (c == '>') {
      scanner.add(Kind::Tag, 1);
      return;
    }
    if (scanner.startsWith(QLatin1StringView("/>"))) {
      scanner.add(Kind::Tag, 2);
      return;
    }
    if (c.isSpace()) {
      scanner.add(Kind::Plain, scanner.lengthWhile([](QChar s) { return s.isSpace(); }));
    } else if (c == '=') {
      scanner.add(Kind::Punctuation, 1);
    } else if (c == '"' || c == '\'') {
      scanner.add(Kind::AttributeValue, scanner.quotedLength(c));
    } else if (c == '<') {
      return;  // an unclosed tag ends where the next one starts
    } else {
      // Takes the first character unchecked, so a stray slash inside a tag still moves the scan
      // on.
      scanner.add(Kind::AttributeName,
                  scanner.lengthWhile(
                      [](QChar n) { return !n.isSpace() && n != '=' && n != '>' && n != '/'; }, 1));
    }
  }
}

void scanMarkup(Scanner& scanner) {
  while (!scanner.atEnd()) {
    // Tested before "<!", which also matches here and would end the comment at the first ">"
    // inside it.
    if (scanner.startsWith(QLatin1StringView("<!--"))) {
      scanner.add(Kind::Comment, scanner.lengthThrough(QLatin1StringView("-->"), 4));
    } else if (scanner.startsWith(QLatin1StringView("<!")) ||
               scanner.startsWith(QLatin1StringView("<?"))) {
      scanner.add(Kind::Declaration, scanner.lengthThrough(QLatin1StringView(">"), 2));
    } else if (scanner.peek() == '<' && (scanner.peek(1).isLetter() || scanner.peek(1) == '/')) {
      scanTag(scanner);
    } else {
      // A bracket not followed by a letter or slash, as in "a < b", lands here as plain text.
      scanner.add(Kind::Plain, scanner.lengthWhile([](QChar c) { return c != '<'; }, 1));
    }
  }
}

}  // namespace

std::vector<Run> SnippetHighlighter::highlight(const QString& source) {
  Scanner scanner(source);
  // Trimming serves only this choice; leading space is still scanned and kept. An empty source
  // gives no runs.
  if (source.trimmed().startsWith(QLatin1Char('<'))) {
    scanMarkup(scanner);
  } else {
    scanCode(scanner);
  }
  return scanner.takeRuns();
}

std::optional<QColor> SnippetHighlighter::colorOfKind(Kind kind) {
  switch (kind) {
    case Kind::String:
    case Kind::AttributeValue:
      return QColor(0x00, 0x88, 0x00);
    case Kind::Keyword:
    case Kind::Tag:
      return QColor(0x00, 0x00, 0x88);
    case Kind::Comment:
      return QColor(0x88, 0x00, 0x00);
    case Kind::Type:
    case Kind::AttributeName:
    case Kind::Declaration:
      return QColor(0x66, 0x00, 0x66);
    case Kind::Literal:
      return QColor(0x00, 0x66, 0x66);
    case Kind::Punctuation:
      return QColor(0x66, 0x66, 0x00);
    case Kind::Plain:
      // No colour means the caller sets none, and the text keeps the document's default.
      break;
  }
  return std::nullopt;
}
