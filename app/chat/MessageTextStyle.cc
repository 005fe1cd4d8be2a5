/*
 * Turns scanner results into positions in the display string, then writes the string to a document
 * as formatted runs. The constructor searches all display texts at once and passes each hit to
 * `apply` in result order, which matters because a swatch from an earlier result can split the
 * text of a later one. `write` works out which result owns each character and starts a new run
 * wherever bold, colour or link changes or a swatch stands. Positions are UTF-16 offsets in
 * `display_`; swatches do not count in them.
 */
#include "app/chat/MessageTextStyle.h"

#include <QImage>
#include <QSet>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QUrl>

#include "app/chat/FirstOccurrences.h"
#include "app/kit/Additions/ColorAddition.h"
#include "app/kit/Additions/StringAddition.h"

namespace {

constexpr QRgb kLinkColor = 0x51BCB6;

bool styles(BXCMessageCheckingType type) {
  return type == BXCMessageCheckingTypeUser || type == BXCMessageCheckingTypeLink ||
         type == BXCMessageCheckingTypeBold || type == BXCMessageCheckingTypeHexColor;
}

// Fills `owner` over each range, the last range winning where they overlap:
// ranges are painted from the last and a painted character is jumped over,
// so every character is painted once.
template <typename Range>
std::vector<int> lastOwners(const std::vector<Range>& ranges, qsizetype size) {
  std::vector<int> owner(static_cast<size_t>(size), -1);
  // Each entry leads to the next unpainted position at or after its own. The extra entry at `size`
  // is never painted, so every search ends there at the latest.
  std::vector<qsizetype> nextFree(static_cast<size_t>(size) + 1);
  for (qsizetype i = 0; i <= size; ++i) nextFree[static_cast<size_t>(i)] = i;
  const auto freeFrom = [&nextFree](qsizetype at) {
    // Finds the end of the chain first, then points each entry on the way straight at it, which
    // keeps later searches short.
    qsizetype root = at;
    while (nextFree[static_cast<size_t>(root)] != root) root = nextFree[static_cast<size_t>(root)];
    while (nextFree[static_cast<size_t>(at)] != root) {
      const qsizetype next = nextFree[static_cast<size_t>(at)];
      nextFree[static_cast<size_t>(at)] = root;
      at = next;
    }
    return root;
  };
  // With ranges [0, 3) and [2, 5), the second takes 2 to 4; the first then takes 0 and 1, and the
  // search from 2 jumps to 5, past its end. The owners are 0, 0, 1, 1, 1.
  for (size_t i = ranges.size(); i-- > 0;) {
    const Range& range = ranges[i];
    for (qsizetype at = freeFrom(range.start); at < range.end; at = freeFrom(at + 1)) {
      owner[static_cast<size_t>(at)] = static_cast<int>(i);
      nextFree[static_cast<size_t>(at)] = at + 1;
    }
  }
  return owner;
}

// A whole font run: every font property, no decoration.
QTextCharFormat fontFormat(QFont font, bool bold) {
  font.setBold(bold);
  QTextCharFormat format;
  format.setFont(font, QTextCharFormat::FontPropertiesAll);
  // Setting all font properties also records the decorations, so they are taken out again.
  for (const int property : {int(QTextFormat::TextUnderlineStyle), int(QTextFormat::FontUnderline),
                             int(QTextFormat::FontOverline), int(QTextFormat::FontStrikeOut)}) {
    format.clearProperty(property);
  }
  return format;
}

}  // namespace

MessageTextStyle::MessageTextStyle(const QString& display,
                                   const std::vector<BXCMessageCheckingResult>& results)
    : display_(display), boldEdges_(static_cast<size_t>(display.size()) + 1, 0) {
  std::vector<QString> patterns;
  patterns.reserve(results.size());
  for (const BXCMessageCheckingResult& result : results) {
    // Results that style nothing get an empty pattern, which is never found, so patterns and
    // results keep the same indexes.
    patterns.push_back(styles(result.type()) ? QString::fromStdString(result.displayString())
                                             : QString());
  }
  const std::vector<qsizetype> first = FirstOccurrences(patterns).in(display_);
  for (size_t i = 0; i < results.size(); ++i) {
    const qsizetype length = patterns[i].size();
    qsizetype start = first[i];
    // Rare: a swatch inserted since splits the first occurrence.
    while (start >= 0 && splitBySwatch(start, start + length)) {
      start = display_.indexOf(patterns[i], start + 1);
    }
    if (start >= 0 && length > 0) apply(results[i], start, start + length);
  }
}

bool MessageTextStyle::splitBySwatch(qsizetype start, qsizetype end) const {
  // A swatch exactly at `start` or `end` does not split the text, only one strictly between: for
  // [3, 8) that is 4 to 7.
  const auto after = swatches_.upper_bound(start);
  return after != swatches_.end() && after->first < end;
}

void MessageTextStyle::apply(const BXCMessageCheckingResult& result, qsizetype start,
                             qsizetype end) {
  switch (result.type()) {
    case BXCMessageCheckingTypeUser:
      colors_.push_back({start, end, bxk::colorWithHexRGB(kLinkColor)});
      break;
    case BXCMessageCheckingTypeLink:
      colors_.push_back({start, end, bxk::colorWithHexRGB(kLinkColor)});
      // A result without a URL gives a link with an empty address.
      links_.push_back({start, end, QString::fromStdString(result.url().value_or(std::string())),
                        bxk::mayReorderAround(QStringView(display_).mid(start, end - start))});
      break;
    case BXCMessageCheckingTypeBold:
      // Only the edges are stored; `write` sums them up. Bold over [0, 4) and [2, 6) gives depths
      // 1, 2, 1 and then 0 at 6, so 0 to 5 are bold. An end at the text's length uses the extra
      // last slot.
      ++boldEdges_[static_cast<size_t>(start)];
      --boldEdges_[static_cast<size_t>(end)];
      break;
    // The text itself gets no colour. For one at [4, 13) the swatch is stored at 12, before its
    // last character.
    case BXCMessageCheckingTypeHexColor:
      // Between the two white-space characters that end a colour's text.
      swatches_[end - 1].push_back(QString::fromStdString(result.displayString()));
      break;
    case BXCMessageCheckingTypeChannel:
    case BXCMessageCheckingTypeCommand:
      break;
  }
}

QTextCharFormat MessageTextStyle::runFormat(const QTextCharFormat& base, int color,
                                            int link) const {
  QTextCharFormat format = base;
  if (color >= 0) format.setForeground(colors_[static_cast<size_t>(color)].color);
  if (link >= 0) {
    format.setAnchor(true);
    format.setAnchorHref(links_[static_cast<size_t>(link)].href);
    format.setUnderlineStyle(QTextCharFormat::NoUnderline);
  }
  return format;
}

// A colour's image is added to the document once (`added` names those
// added), however often it shows.
void MessageTextStyle::insertSwatch(QTextCursor& cursor, QSet<QString>& added,
                                    const QString& colorText, qreal swatchSide) {
  const QColor color = bxk::colorWithHexString(colorText);
  // Named by colour value, not by text, so two spellings of one colour share an image: opaque
  // 51BCB6 becomes "bxk-swatch:ff51bcb6".
  const QString name = QStringLiteral("bxk-swatch:%1").arg(color.rgba(), 8, 16, QLatin1Char('0'));
  if (!added.contains(name)) {
    QImage swatch(QSize(qRound(swatchSide), qRound(swatchSide)), QImage::Format_ARGB32);
    swatch.fill(color);
    cursor.document()->addResource(QTextDocument::ImageResource, QUrl(name), swatch);
    added.insert(name);
  }
  QTextImageFormat format;
  format.setName(name);
  format.setWidth(swatchSide);
  format.setHeight(swatchSide);
  // Qt's text documents hold an inline image as this one character carrying an image format.
  cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
}

// A link's text that may reorder the text around it is drawn isolated
// (first-strong isolate to its pop): an override in it never reorders the
// text after it.
void MessageTextStyle::insertRun(QTextCursor& cursor, Run run, const QTextCharFormat& base,
                                 const QTextCharFormat& plain, const Owners& owners) const {
  const auto ownerAt = [](const std::vector<int>& owner, qsizetype at) {
    return owner[static_cast<size_t>(at)];
  };
  // The first character speaks for the whole run, as `write` ends a run wherever the owner
  // changes.
  const int link = ownerAt(owners.link, run.start);
  const bool isolated = link >= 0 && links_[static_cast<size_t>(link)].isolated;
  // A link may span several runs: over [0, 10) with bold over [4, 6) it is written as 0-4, 4-6 and
  // 6-10. Only the first opens the isolate and only the last closes it, so the marks stay paired.
  const bool opens = isolated && (run.start == 0 || ownerAt(owners.link, run.start - 1) != link);
  const bool closes =
      isolated && (run.end == display_.size() || ownerAt(owners.link, run.end) != link);
  if (opens) cursor.insertText(QString(QChar(0x2068)), plain);
  cursor.insertText(display_.mid(run.start, run.end - run.start),
                    runFormat(base, ownerAt(owners.color, run.start), link));
  if (closes) cursor.insertText(QString(QChar(0x2069)), plain);
}

void MessageTextStyle::write(QTextDocument& document, const QFont& font, qreal swatchSide) const {
  const qsizetype size = display_.size();
  const std::vector<int> colorOwner = lastOwners(colors_, size);
  const std::vector<int> linkOwner = lastOwners(links_, size);
  const QTextCharFormat plain = fontFormat(font, false);
  const QTextCharFormat bold = fontFormat(font, true);

  document.clear();
  document.setDefaultFont(font);
  QTextCursor cursor(&document);
  cursor.beginEditBlock();
  QSet<QString> swatchNames;
  auto swatch = swatches_.begin();
  int boldDepth = 0;
  qsizetype runStart = 0;
  // Goes one step past the last character to write the run still pending there; an empty text
  // writes nothing.
  for (qsizetype at = 0; at <= size; ++at) {
    const bool swatchHere = swatch != swatches_.end() && swatch->first == at;
    const int depth = boldDepth + (at < size ? boldEdges_[static_cast<size_t>(at)] : 0);
    // The tests for `size` and 0 come before the owner lookups, which would otherwise read past
    // the end or before the start.
    const bool changes =
        at == size || swatchHere || at == 0 || (depth > 0) != (boldDepth > 0) ||
        colorOwner[static_cast<size_t>(at)] != colorOwner[static_cast<size_t>(at - 1)] ||
        linkOwner[static_cast<size_t>(at)] != linkOwner[static_cast<size_t>(at - 1)];
    if (changes) {
      if (at > runStart) {
        // The pending run lies before `at`, so it takes the old `boldDepth`, which is updated only
        // at the end of the step.
        insertRun(cursor, {runStart, at}, boldDepth > 0 ? bold : plain, plain,
                  {colorOwner, linkOwner});
      }
      runStart = at;
    }
    if (swatchHere) {
      // Written after the run before it and ahead of the character at `at`, which starts the next
      // run.
      for (const QString& colorText : swatch->second) {
        insertSwatch(cursor, swatchNames, colorText, swatchSide);
      }
      ++swatch;
    }
    boldDepth = depth;
  }
  cursor.endEditBlock();
}
