#ifndef BRIXO_APP_CHAT_MESSAGE_TEXT_STYLE_H_
#define BRIXO_APP_CHAT_MESSAGE_TEXT_STYLE_H_

#include <QColor>
#include <QFont>
#include <QSet>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <map>
#include <optional>
#include <vector>

#include "cocoa/BXCMessageCheckingResult.h"

// The styles that the markup scanner's results give a display string: each
// result styles the first occurrence of its display text in the text as it
// stands by then (colour swatches inserted before it move later styles
// with their text). Found in one pass and written as runs, so the cost
// grows with the text's length plus the number of results.
class MessageTextStyle {
 public:
  MessageTextStyle(const QString& display, const std::vector<BXCMessageCheckingResult>& results);

  // Replaces the document's text with the styled one in `font`; the side of
  // every colour swatch is `swatchSide`.
  void write(QTextDocument& document, const QFont& font, qreal swatchSide) const;

 private:
  struct Link {
    qsizetype start;
    qsizetype end;
    QString href;
    bool isolated;  // drawn in an isolate of its own
  };
  struct Span {
    qsizetype start;
    qsizetype end;
    QColor color;
  };

  struct Run {
    qsizetype start;
    qsizetype end;
  };
  // The result that owns each character's colour and link (-1: none).
  struct Owners {
    const std::vector<int>& color;
    const std::vector<int>& link;
  };

  void apply(const BXCMessageCheckingResult& result, qsizetype start, qsizetype end);
  // Whether a swatch stands inside [start, end), which splits that text.
  bool splitBySwatch(qsizetype start, qsizetype end) const;
  // `base` with the colour and the link of the results that own a run.
  QTextCharFormat runFormat(const QTextCharFormat& base, int color, int link) const;
  // Writes the run of text in its format; a link's first run opens its
  // isolate and its last closes it.
  void insertRun(QTextCursor& cursor, Run run, const QTextCharFormat& base,
                 const QTextCharFormat& plain, const Owners& owners) const;
  static void insertSwatch(QTextCursor& cursor, QSet<QString>& added, const QString& colorText,
                           qreal swatchSide);

  QString display_;
  // The colours a result asks for, in order; later ones win.
  std::vector<Span> colors_;
  std::vector<Link> links_;
  // Bold starts and ends, counted per character.
  std::vector<int> boldEdges_;
  // Swatch colours (as their display text) before each character, in order.
  std::map<qsizetype, std::vector<QString>> swatches_;
};

#endif  // BRIXO_APP_CHAT_MESSAGE_TEXT_STYLE_H_
