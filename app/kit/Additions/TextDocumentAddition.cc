#include "app/kit/Additions/TextDocumentAddition.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <functional>
#include <vector>

#include "app/kit/Additions/StringAddition.h"

namespace bxk {

namespace {

constexpr QRgb kLinkColor = 0x51BCB6;

using FormatEdit = std::function<void(QTextCharFormat&)>;

struct Piece {
  int from;
  int to;
  QTextCharFormat format;
};

// The runs of one character format inside [start, end), read before any
// change since setting a format splits the document's fragments.
std::vector<Piece> piecesOf(const QTextDocument& document, int start, int end) {
  std::vector<Piece> pieces;
  for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() < end;
       block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const int from = std::max(fragment.position(), start);
      const int to = std::min(fragment.position() + fragment.length(), end);
      if (from < to) pieces.push_back({from, to, fragment.charFormat()});
    }
  }
  return pieces;
}

// Edits the format of every run in the range; unlike a merge, the edit can
// also remove properties.
void editRange(const QTextCursor& range, const FormatEdit& edit) {
  // A cursor with no document crashes when asked for one.
  if (range.isNull()) return;
  QTextDocument* const document = range.document();
  QTextCursor cursor(document);
  cursor.beginEditBlock();
  for (Piece& piece : piecesOf(*document, range.selectionStart(), range.selectionEnd())) {
    edit(piece.format);
    cursor.setPosition(piece.from);
    cursor.setPosition(piece.to, QTextCursor::KeepAnchor);
    cursor.setCharFormat(piece.format);
  }
  cursor.endEditBlock();
}

QTextCursor wholeText(QTextDocument& text) {
  QTextCursor cursor(&text);
  cursor.select(QTextCursor::Document);
  return cursor;
}

bool isDecoration(int property) {
  return property == QTextFormat::FontUnderline || property == QTextFormat::FontOverline ||
         property == QTextFormat::FontStrikeOut;
}

void clearFont(QTextCharFormat& format) {
  for (int property : format.properties().keys()) {
    const bool font =
        property >= QTextFormat::FirstFontProperty && property <= QTextFormat::LastFontProperty;
    if (font && !isDecoration(property)) format.clearProperty(property);
  }
}

void applyFont(QTextCharFormat& format, const QFont& font) {
  // setFont also writes the decorations from the font; they are kept as they were.
  const QTextCharFormat before = format;
  format.setFont(font, QTextCharFormat::FontPropertiesAll);
  for (const int property : {int(QTextFormat::TextUnderlineStyle), int(QTextFormat::FontUnderline),
                             int(QTextFormat::FontOverline), int(QTextFormat::FontStrikeOut)}) {
    if (before.hasProperty(property)) {
      format.setProperty(property, before.property(property));
    } else {
      format.clearProperty(property);
    }
  }
}

// Draws the range isolated (first-strong isolate to its pop), so that no
// override, embedding or right-to-left letter in it reorders the text around
// it; a range of the whole text has none around it.
void isolate(const QTextCursor& range) {
  QTextDocument* const document = range.document();
  const int start = range.selectionStart();
  const int end = range.selectionEnd();
  if (start == 0 && end >= document->characterCount() - 1) return;
  if (!mayReorderAround(range.selectedText())) return;
  QTextCursor cursor(document);
  cursor.setPosition(end);
  QTextCharFormat outside = cursor.charFormat();
  outside.setAnchor(false);
  outside.clearProperty(QTextFormat::AnchorHref);
  cursor.beginEditBlock();
  cursor.insertText(QString(QChar(0x2069)), outside);
  cursor.setPosition(start);
  cursor.insertText(QString(QChar(0x2068)), outside);
  cursor.endEditBlock();
}

}  // namespace

void setTextColor(const QTextCursor& range, const std::optional<QColor>& color) {
  editRange(range, [&color](QTextCharFormat& format) {
    format.clearForeground();
    if (color) format.setForeground(*color);
  });
}

void setTextColor(QTextDocument& text, const QColor& color) {
  setTextColor(wholeText(text), color);
}

void setFont(const QTextCursor& range, const std::optional<QFont>& font) {
  editRange(range, [&font](QTextCharFormat& format) {
    clearFont(format);
    if (font) applyFont(format, *font);
  });
}

void setFont(QTextDocument& text, const QFont& font) { setFont(wholeText(text), font); }

void isolateLinks(QTextDocument& document) {
  std::vector<std::pair<int, int>> links;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    QString href;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QString fragmentHref =
          fragment.charFormat().isAnchor() ? fragment.charFormat().anchorHref() : QString();
      const int end = fragment.position() + fragment.length();
      if (!fragmentHref.isEmpty() && fragmentHref == href) {
        links.back().second = end;
      } else if (!fragmentHref.isEmpty()) {
        links.emplace_back(fragment.position(), end);
      }
      href = fragmentHref;
    }
  }
  // From the last, so that the positions before stay.
  for (auto link = links.rbegin(); link != links.rend(); ++link) {
    QTextCursor range(&document);
    range.setPosition(link->first);
    range.setPosition(link->second, QTextCursor::KeepAnchor);
    isolate(range);
  }
}

void setLinkString(const QTextCursor& range, const std::optional<QString>& link) {
  QTextCursor target = range;
  if (!target.isNull() && !target.hasSelection()) target = wholeText(*target.document());
  editRange(target, [&link](QTextCharFormat& format) {
    if (link) {
      format.setAnchor(true);
      format.setAnchorHref(*link);
    }
    format.setForeground(QColor::fromRgb(kLinkColor));
    format.setUnderlineStyle(QTextCharFormat::NoUnderline);
  });
  if (link && !target.isNull()) isolate(target);
}

}  // namespace bxk
