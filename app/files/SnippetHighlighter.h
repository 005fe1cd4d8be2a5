#ifndef BRIXO_APP_FILES_SNIPPET_HIGHLIGHTER_H_
#define BRIXO_APP_FILES_SNIPPET_HIGHLIGHTER_H_

#include <QColor>
#include <QString>
#include <optional>
#include <vector>

// Splits source text into coloured runs without knowing its language:
// text starting with "<" reads as markup, anything else as code of the
// C, script and shell families. The runs cover the text exactly, in order.
class SnippetHighlighter {
 public:
  enum class Kind {
    Plain,
    String,
    Keyword,
    Comment,
    Type,
    Literal,
    Punctuation,
    Tag,
    AttributeName,
    AttributeValue,
    Declaration,
  };

  struct Run {
    Kind kind;
    QString text;

    bool operator==(const Run&) const = default;
  };

  static std::vector<Run> highlight(const QString& source);
  // None for plain text, which keeps the page's colour.
  static std::optional<QColor> colorOfKind(Kind kind);
};

#endif  // BRIXO_APP_FILES_SNIPPET_HIGHLIGHTER_H_
