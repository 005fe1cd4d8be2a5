/*
 * Draws message text from a QTextDocument and adds mouse selection, links for mouse and keyboard,
 * and action links that are reported to a delegate. The document holds the text and its formats;
 * the setters edit it and then drop the cached link rectangles and repaint. Hit tests and
 * rectangles hold only for the current width, so the code that needs them calls layOut() first.
 * layOutText() prepares a document apart from a label, and setLaidOutText() adopts it with its
 * links. Ranges and indexes are document positions, where a paragraph break counts as one
 * character.
 */
#include "app/chat/BXKAttributedLabel.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "app/chat/BXKAttributedLabelAccessible.h"
#include "app/chat/MessageTextStyle.h"
#include "app/kit/Accessibility.h"
#include "app/kit/Additions/ColorAddition.h"
#include "app/kit/Additions/TextDocumentAddition.h"
#include "app/kit/LinkQuestion.h"

namespace {

constexpr int kFontSize = 14;

// Null for another class name leaves that object to other factories. The match on the name is what
// makes the static_cast valid.
QAccessibleInterface* labelInterface(const QString& className, QObject* object) {
  if (className != QLatin1String("BXKAttributedLabel")) return nullptr;
  return new BXKAttributedLabelAccessible(static_cast<BXKAttributedLabel*>(object));
}
constexpr qreal kSwatchSide = 11;
constexpr int kLongParagraph = 4096;

QFont systemFont(bool bold) {
  QFont font = QGuiApplication::font();
  font.setPixelSize(kFontSize);
  font.setBold(bold);
  return font;
}

// One past the last character: location 3 and length 4 give 7.
qsizetype rangeEnd(const BXKRange& range) { return range.location + range.length; }

// The range {5, 3} holds 5, 6 and 7 but not 8. The test for a negative location rejects the {-1,
// 0} that firstOccurrence() returns when it finds nothing.
bool contains(const BXKRange& range, int index) {
  return range.location >= 0 && index >= range.location && index < range.location + range.length;
}

QString documentText(const QTextDocument& document) {
  // The raw text and the one-for-one replacement keep each string index equal to a document
  // position. firstOccurrence() and linkTextAt() rely on that.
  QString text = document.toRawText();
  // The last block has no separator of its own; the others end in U+2029.
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return text;
}

std::shared_ptr<QTextDocument> newDocument() {
  auto document = std::make_shared<QTextDocument>();
  // Without a margin the text starts at the widget's own corner and measured sizes hold no border.
  document->setDocumentMargin(0);
  document->setUndoRedoEnabled(false);
  return document;
}

// A layout lets its glyphs go once laid out and finds them again, for the
// whole paragraph, each time it is drawn: long paragraphs keep them.
void keepGlyphsOfLongParagraphs(QTextDocument& document) {
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    // length() counts the block's separator, so a paragraph of 4095 characters already reaches the
    // limit.
    if (block.length() >= kLongParagraph) block.layout()->setCacheEnabled(true);
  }
}

// A layout keeps a bare pointer to the last font engine it used, one of the
// thread that laid it out: the thread that draws it must find its own.
void forgetFontEngines(QTextDocument& document) {
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    QTextLayout* const layout = block.layout();
    // Setting the layout's own font again drops the remembered engine and leaves the look
    // unchanged.
    layout->setFont(layout->font());
  }
}

QTextLine lineAtY(const QTextLayout& layout, qreal y) {
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    if (y < line.y() + line.height() || i == layout.lineCount() - 1) return line;
  }
  return QTextLine();
}

}  // namespace

BXKAttributedLabel::BXKAttributedLabel(QWidget* parent)
    : QWidget(parent), document_(newDocument()), textColor_(Qt::black), font_(systemFont(false)) {
  // The static makes the first label register the factory for all of them, once.
  static const bool readable = [] {
    bxk::addAccessibleFactory(labelInterface);
    return true;
  }();
  (void)readable;
  document_->setDefaultFont(font_);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::ClickFocus);
}

BXKAttributedLabel::~BXKAttributedLabel() = default;

QTextDocument& BXKAttributedLabel::document() {
  layOut();
  return *document_;
}

const QTextDocument& BXKAttributedLabel::document() const {
  layOut();
  return *document_;
}

void BXKAttributedLabel::layOut() const {
  // No resize handler is needed: painting, mouse handling and link look-ups come through here and
  // so notice a new width.
  if (document_->textWidth() != width()) document_->setTextWidth(width());
}

QString BXKAttributedLabel::stringValue() const { return documentText(*document_); }

void BXKAttributedLabel::setStringValue(const QString& text) {
  document_->setPlainText(text);
  textChanged();
  setFont(systemFont(false));
}

void BXKAttributedLabel::setTextColor(const QColor& color) {
  // Kept besides the formats, since paintEvent() uses it for text that has no colour of its own.
  textColor_ = color;
  QTextCursor whole(document_.get());
  whole.select(QTextCursor::Document);
  bxk::setTextColor(whole, color);
  changed();
}

void BXKAttributedLabel::setTextColor(const std::optional<QColor>& color, BXKRange range) {
  bxk::setTextColor(cursorOver(range), color);
  changed();
}

void BXKAttributedLabel::setFont(const QFont& font) {
  font_ = font;
  document_->setDefaultFont(font);
  bxk::setFont(*document_, font);
  changed();
}

void BXKAttributedLabel::setFont(const QFont& font, BXKRange range) {
  bxk::setFont(cursorOver(range), font);
  changed();
}

void BXKAttributedLabel::addLinkString(const QString& link, BXKRange range) {
  QTextCursor target(document_.get());
  // A range of length 0 keeps the plain cursor, which links the whole text. A bad range of
  // positive length comes back from cursorOver() without a selection, and the test below then adds
  // no link, where it would otherwise link everything.
  if (range.length > 0) target = cursorOver(range);
  // A cursor without a selection stands for the whole text.
  if (range.length == 0 || target.hasSelection()) bxk::setLinkString(target, link);
  changed();
}

void BXKAttributedLabel::addLinkString(const QString& link, const QString& displayString) {
  if (document_->isEmpty()) document_->setPlainText(displayString);
  addLinkString(link, firstOccurrence(displayString));
}

void BXKAttributedLabel::addLinkString(const QString& link, const QString& displayString,
                                       bool /*isAction*/) {
  // Formats the text as a link first, then records its range. The record is what makes
  // mousePressEvent() report a press to the delegate.
  addLinkString(link, displayString);
  const BXKRange range = firstOccurrence(displayString);
  actionlinkInfos_.push_back({range, link, rectsOf(range)});
}

void BXKAttributedLabel::insertColorBlock(const QString& colorText, qsizetype index, QSizeF size) {
  // The count includes the separator that ends the document: "abc" has 4, so indexes 0 to 3 are
  // accepted and 3 appends.
  const int end = document_->characterCount() - 1;
  if (index < 0 || index > end) return;
  QImage swatch(size.toSize(), QImage::Format_ARGB32);
  swatch.fill(bxk::colorWithHexString(colorText));
  // The counter gives each swatch its own resource name, so a later colour does not replace the
  // picture of an earlier one.
  const QString name = QStringLiteral("bxk-swatch:%1").arg(++swatchCount_);
  document_->addResource(QTextDocument::ImageResource, QUrl(name), swatch);
  QTextImageFormat format;
  format.setName(name);
  format.setWidth(size.width());
  format.setHeight(size.height());
  QTextCursor cursor(document_.get());
  cursor.setPosition(static_cast<int>(index));
  // The image takes up one character, so positions after it move up by one.
  cursor.insertImage(format);
  changed();
}

void BXKAttributedLabel::addMessageCheckingResults(
    const std::vector<BXCMessageCheckingResult>& results, const QString& displayString) {
  font_ = systemFont(false);
  MessageTextStyle(displayString, results).write(*document_, font_, kSwatchSide);
  changed();
}

void BXKAttributedLabel::setLaidOutText(const LaidOut& laidOut) {
  font_ = systemFont(false);
  // Shares the document with the caller's LaidOut instead of copying it, so later edits through
  // this label show there too.
  document_ = laidOut.document;
  textChanged();
  changed();
  // Must follow textChanged() and changed(), which both clear links_. The links serve while the
  // label is as wide as the layout was; another width changes the key, and links() finds them
  // again.
  links_ = laidOut.links;
  linksKey_ = linksKeyOf(*document_);
}

BXKAttributedLabel::LaidOut BXKAttributedLabel::layOutText(
    const QString& displayString, const std::vector<BXCMessageCheckingResult>& results, qreal width,
    const std::function<void(QTextDocument&)>& style) {
  LaidOut laidOut{newDocument(), QSize(), {}};
  MessageTextStyle(displayString, results).write(*laidOut.document, systemFont(false), kSwatchSide);
  // Styling comes before the measuring, because a change of font can move the line breaks.
  if (style) style(*laidOut.document);
  // Before the measuring, so that the glyphs found by that layout are kept.
  keepGlyphsOfLongParagraphs(*laidOut.document);
  // The height limit is the tallest a widget can be, so in effect only the width limits the text.
  laidOut.size = fittingSize(*laidOut.document, QSizeF(width, QWIDGETSIZE_MAX));
  // Here, while the glyphs are at hand: a message of thousands of links
  // would lay them out again on the first Tab.
  laidOut.links = placedLinks(*laidOut.document);
  // Comes last, as both the measuring and the search for links can make a layout remember an
  // engine again.
  forgetFontEngines(*laidOut.document);
  return laidOut;
}

QSize BXKAttributedLabel::sizeThatFits(const QString& displayString,
                                       const std::vector<BXCMessageCheckingResult>& results,
                                       QSizeF maxSize) {
  const auto document = newDocument();
  // Writes the text with the same font and swatch size as layOutText(), so that the two agree on
  // the size of unstyled text.
  MessageTextStyle(displayString, results).write(*document, systemFont(false), kSwatchSide);
  return fittingSize(*document, maxSize);
}

// Setting even the same width lays the whole text out again.
QSize BXKAttributedLabel::fittingSize(QTextDocument& document, QSizeF maxSize) {
  if (document.textWidth() != maxSize.width()) document.setTextWidth(maxSize.width());
  // idealWidth() is the width the text really uses, so a short text gets less than the maximum.
  // Rounding up avoids cutting the last glyph: 120.3 by 33.5 becomes 121 by 34, and with a maximum
  // width of 100 it becomes 100 by 34.
  const QSize fitted(static_cast<int>(std::ceil(document.idealWidth())),
                     static_cast<int>(std::ceil(document.size().height())));
  return fitted.boundedTo(QSize(static_cast<int>(std::ceil(maxSize.width())),
                                static_cast<int>(std::ceil(maxSize.height()))));
}

std::optional<std::vector<BXKAttributedLabel::LinkInfo>> BXKAttributedLabel::hyperlinkInfos()
    const {
  const std::vector<LinkInfo>& found = links();
  if (found.empty()) return std::nullopt;
  return found;
}

// Found once per text and width: moving between a long message's links is
// then a look-up, not a walk over its layout.
const std::vector<BXKAttributedLabel::LinkInfo>& BXKAttributedLabel::links() const {
  layOut();
  const LinksKey key = linksKeyOf(*document_);
  if (!links_ || linksKey_ != key) {
    links_ = placedLinks(*document_);
    linksKey_ = key;
  }
  return *links_;
}

BXKAttributedLabel::LinksKey BXKAttributedLabel::linksKeyOf(const QTextDocument& document) {
  // The address tells a replaced document, the revision an edit and the width a new layout. An
  // edit made directly through document() is noticed this way too.
  return {&document, document.revision(), document.textWidth()};
}

std::vector<BXKAttributedLabel::LinkInfo> BXKAttributedLabel::placedLinks(
    const QTextDocument& document) {
  std::vector<LinkInfo> links = linkRuns(document);
  placeLinks(document, links);
  return links;
}

std::vector<BXKAttributedLabel::LinkInfo> BXKAttributedLabel::linkRuns(
    const QTextDocument& document) {
  std::vector<LinkInfo> links;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().isAnchor()) continue;
      const QString url = fragment.charFormat().anchorHref();
      // A change of format inside a link splits it into fragments, which are joined here: one at 4
      // of length 3 and one at 7 of length 5, with the same address, become {4, 8}. A link over
      // two paragraphs stays two entries, because the separator between them leaves a gap of one.
      const bool continues =
          !links.empty() && links.back().url == url &&
          links.back().range.location + links.back().range.length == fragment.position();
      if (continues) {
        links.back().range.length += fragment.length();
      } else {
        links.push_back({{fragment.position(), fragment.length()}, url, {}});
      }
    }
  }
  return links;
}

// One walk over the lines for every link, which come in text order.
void BXKAttributedLabel::placeLinks(const QTextDocument& document, std::vector<LinkInfo>& links) {
  // The document lays out lazily, a part at a time: what is kept must come
  // from its lines all laid out.
  document.documentLayout()->documentSize();
  // first passes over links that end at or before the current line, and k runs over those that
  // begin before its end. A link that wraps is not passed over yet, so it gets a rectangle on each
  // of its lines. This needs the links sorted by position, as linkRuns() returns them.
  size_t first = 0;
  for (QTextBlock block = document.begin(); block.isValid() && first < links.size();
       block = block.next()) {
    const QTextLayout* const layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      const int lineFrom = block.position() + line.textStart();
      const int lineTo = lineFrom + line.textLength();
      while (first < links.size() && rangeEnd(links[first].range) <= lineFrom) ++first;
      for (size_t k = first; k < links.size() && links[k].range.location < lineTo; ++k) {
        addLineRect(links[k].rects, block, line, links[k].range);
      }
    }
  }
}

QSize BXKAttributedLabel::sizeThatFits(QSizeF maxSize) {
  const QSize fitted = fittingSize(*document_, maxSize);
  // Measuring left the document at the maximum width; this puts the widget's own width back before
  // the next hit test.
  layOut();
  return fitted;
}

QString BXKAttributedLabel::selectedText() const {
  // An anchor of -1 means no selection, and equal ends mean an empty one. The end may lie before
  // the anchor after a drag backwards.
  if (selectionAnchor_ < 0 || selectionAnchor_ == selectionEnd_) return QString();
  QTextCursor cursor(document_.get());
  cursor.setPosition(selectionAnchor_);
  cursor.setPosition(selectionEnd_, QTextCursor::KeepAnchor);
  return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

void BXKAttributedLabel::setSelectionRange(int anchor, int end) {
  const int last = document_->characterCount() - 1;
  // One bad end clears both, so a half-valid selection is never stored. The end may come before
  // the anchor.
  const bool valid = anchor >= 0 && end >= 0 && anchor <= last && end <= last;
  selectionAnchor_ = valid ? anchor : -1;
  selectionEnd_ = valid ? end : -1;
  update();
}

void BXKAttributedLabel::paintEvent(QPaintEvent* event) {
  layOut();
  // A long text is far taller than the part in view.
  const QRect shown = event->rect() & rect();
  QPainter painter(this);
  painter.setClipRect(shown);
  QAbstractTextDocumentLayout::PaintContext context;
  context.clip = shown;
  context.palette = palette();
  context.palette.setColor(QPalette::Text, textColor_);
  if (selectionAnchor_ >= 0 && selectionAnchor_ != selectionEnd_) {
    QAbstractTextDocumentLayout::Selection selection;
    selection.cursor = QTextCursor(document_.get());
    selection.cursor.setPosition(selectionAnchor_);
    selection.cursor.setPosition(selectionEnd_, QTextCursor::KeepAnchor);
    selection.format.setBackground(palette().color(QPalette::Highlight));
    selection.format.setForeground(palette().color(QPalette::HighlightedText));
    context.selections.append(selection);
  }
  document_->documentLayout()->draw(&painter, context);
  // Drawn after the text, so the frame lies on top of it.
  paintKeyboardLink(painter);
}

void BXKAttributedLabel::paintKeyboardLink(QPainter& painter) const {
  const LinkInfo* const link = keyboardLinkInfo();
  if (!link) return;
  painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
  painter.setBrush(Qt::NoBrush);
  // A link that wraps gets one frame per line, each widened by a pixel on both sides.
  for (const QRectF& line : link->rects) {
    painter.drawRect(line.adjusted(-1, 0, 1, 0));
  }
}

void BXKAttributedLabel::setKeyboardLink(int index) {
  // An index out of range means no link. An unchanged index returns early, so the same link is not
  // announced twice in a row.
  if (index < 0 || index >= hyperlinkCount()) index = -1;
  if (index == keyboardLink_) return;
  keyboardLink_ = index;
  update();
  if (index < 0 || !QAccessible::isActive()) return;
  QAccessibleInterface* const face = QAccessible::queryAccessibleInterface(this);
  // The accessible child at an index has to be the link at that index in links(), or a screen
  // reader would be sent to the wrong one.
  QAccessibleInterface* const link = face ? face->child(index) : nullptr;
  if (!link) return;
  QAccessibleEvent focus(link, QAccessible::Focus);
  QAccessible::updateAccessibility(&focus);
}

bool BXKAttributedLabel::openKeyboardLink() const {
  const LinkInfo* const link = keyboardLinkInfo();
  if (!link) return false;
  openHyperlink(*link);
  return true;
}

const BXKAttributedLabel::LinkInfo* BXKAttributedLabel::keyboardLinkInfo() const {
  // The index can outlive its link, as changed() does not reset it. The pointer returned leads
  // into the links_ cache and holds only until the text, its format or the width changes.
  if (keyboardLink_ < 0 || keyboardLink_ >= hyperlinkCount()) return nullptr;
  return &links()[static_cast<size_t>(keyboardLink_)];
}

void BXKAttributedLabel::textChanged() {
  // For text that is replaced as a whole: the old index would point at an unrelated link.
  // changed() leaves the index alone.
  keyboardLink_ = -1;
  links_.reset();
}

void BXKAttributedLabel::mousePressEvent(QMouseEvent* event) {
  layOut();
  const QPointF point = event->position();
  pressConsumed_ = false;
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // An action link takes the whole gesture. pressConsumed_ makes the move, release and
  // double-click handlers return at once, so no selection starts and the link is not opened as an
  // ordinary one.
  const int index = characterIndexAt(point);
  if (index >= 0 && reportActionLinksAt(index, point)) {
    pressConsumed_ = true;
    event->accept();
    return;
  }
  // A fuzzy hit gives the nearest position, so a press beside the text can start a selection too.
  // Equal ends make it empty until the mouse moves.
  selectionAnchor_ = document_->documentLayout()->hitTest(point, Qt::FuzzyHit);
  selectionEnd_ = selectionAnchor_;
  update();
  event->accept();
}

void BXKAttributedLabel::mouseMoveEvent(QMouseEvent* event) {
  if (pressConsumed_ || selectionAnchor_ < 0 || !(event->buttons() & Qt::LeftButton)) return;
  layOut();
  const int end = document_->documentLayout()->hitTest(event->position(), Qt::FuzzyHit);
  if (end >= 0 && end != selectionEnd_) {
    selectionEnd_ = end;
    update();
  }
  event->accept();
}

void BXKAttributedLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (pressConsumed_ || event->button() != Qt::LeftButton) return;
  event->accept();
  // A drag that selected text is not a click, even when it ends on a link.
  if (selectionAnchor_ != selectionEnd_) {
    offerSelection();
    return;
  }
  layOut();
  const QString href = document_->documentLayout()->anchorAt(event->position());
  if (href.isEmpty()) return;
  // A question about the link opens beside all of it, not over its rest.
  if (const LinkInfo* const link = linkAt(href, event->position())) {
    openHyperlink(*link);
  } else {
    openLink(href, event->position());
  }
}

bool BXKAttributedLabel::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  auto* const help = static_cast<QHelpEvent*>(event);
  layOut();
  const QString href = document_->documentLayout()->anchorAt(help->pos());
  // Away from a link the label's own tool tip applies if it has one; otherwise a tip still showing
  // is hidden. Over a link its address is shown instead.
  if (href.isEmpty() && !toolTip().isEmpty()) return QWidget::event(event);
  if (href.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    QToolTip::showText(help->globalPos(), href, this);
  }
  return true;
}

const BXKAttributedLabel::LinkInfo* BXKAttributedLabel::linkAt(const QString& href,
                                                               const QPointF& point) const {
  const int position = document_->documentLayout()->hitTest(point, Qt::FuzzyHit);
  for (const LinkInfo& link : links()) {
    // The end counts as inside, because a fuzzy hit on the right half of the last character gives
    // the position after it: for {4, 3} that is 7.
    if (link.url == href && position >= link.range.location &&
        position <= link.range.location + link.range.length) {
      return &link;
    }
  }
  return nullptr;
}

QString BXKAttributedLabel::linkTextAt(const QString& href, const QPointF& point) const {
  const LinkInfo* const link = linkAt(href, point);
  return link ? stringValue().mid(link->range.location, link->range.length) : QString();
}

void BXKAttributedLabel::openHyperlink(const LinkInfo& link) const {
  if (link.rects.empty()) return;
  QRectF drawn;
  for (const QRectF& line : link.rects) drawn = drawn.united(line);
  const QRect local = drawn.toAlignedRect();
  // The centre of the first line lies on the link, which openLink() needs to find its text again.
  // The centre of the united rectangle might not, when the link wraps.
  openLink(link.url, link.rects.front().center(),
           QRect(mapToGlobal(local.topLeft()), local.size()));
}

void BXKAttributedLabel::openLink(const QString& href, const QPointF& point,
                                  const QRect& near) const {
  // Without a rectangle, a single pixel at the point stands in for the link's place on screen.
  bxk::openLinkShownAs(linkTextAt(href, point), QUrl(href),
                       near.isNull() ? QRect(mapToGlobal(point.toPoint()), QSize(1, 1)) : near);
}

// A double-click on an action link has already reported the link.
void BXKAttributedLabel::mouseDoubleClickEvent(QMouseEvent* event) {
  if (pressConsumed_ || event->button() != Qt::LeftButton) return;
  layOut();
  // An exact hit, unlike the fuzzy one of a press, gives -1 away from the text, and no word is
  // selected.
  const int position = document_->documentLayout()->hitTest(event->position(), Qt::ExactHit);
  if (position < 0) return;
  QTextCursor word(document_.get());
  word.setPosition(position);
  word.select(QTextCursor::WordUnderCursor);
  if (!word.hasSelection()) return;
  // The release that ends the double-click finds these ends unequal and so opens no link.
  selectionAnchor_ = word.selectionStart();
  selectionEnd_ = word.selectionEnd();
  update();
  offerSelection();
  event->accept();
}

void BXKAttributedLabel::offerSelection() const {
  QClipboard* const clipboard = QGuiApplication::clipboard();
  const QString text = selectedText();
  // Only some platforms keep a mouse selection apart from the clipboard. On the others nothing is
  // copied here, so the user's clipboard stays as it was.
  if (clipboard->supportsSelection() && !text.isEmpty())
    clipboard->setText(text, QClipboard::Selection);
}

void BXKAttributedLabel::keyPressEvent(QKeyEvent* event) {
  // With nothing selected, Copy goes on to the base class like any other key.
  if (event->matches(QKeySequence::Copy) && !selectedText().isEmpty()) {
    QGuiApplication::clipboard()->setText(selectedText());
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

QTextCursor BXKAttributedLabel::cursorOver(BXKRange range) {
  QTextCursor cursor(document_.get());
  const qsizetype end = document_->characterCount() - 1;
  // A bad range yields a cursor without a selection, which callers must tell from a real one. For
  // "abc" the end is 3: {1, 2} selects "bc", while {2, 2} would reach 4 and selects nothing.
  if (range.location < 0 || range.length < 0 || range.location + range.length > end) {
    return cursor;
  }
  cursor.setPosition(static_cast<int>(range.location));
  cursor.setPosition(static_cast<int>(range.location + range.length), QTextCursor::KeepAnchor);
  return cursor;
}

BXKRange BXKAttributedLabel::firstOccurrence(const QString& text) const {
  const qsizetype at = text.isEmpty() ? -1 : stringValue().indexOf(text);
  return at < 0 ? BXKRange{-1, 0} : BXKRange{at, text.size()};
}

std::vector<QRectF> BXKAttributedLabel::rectsOf(BXKRange range) const {
  std::vector<QRectF> rects;
  if (range.location < 0 || range.length <= 0) return rects;
  layOut();
  const int from = static_cast<int>(range.location);
  const int to = static_cast<int>(rangeEnd(range));
  // Starts at the paragraph that holds the first character and stops at the first one that begins
  // at or after the end. Lines outside the range add nothing.
  for (QTextBlock block = document_->findBlock(from); block.isValid() && block.position() < to;
       block = block.next()) {
    const QTextLayout* const layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i)
      addLineRect(rects, block, layout->lineAt(i), range);
  }
  return rects;
}

void BXKAttributedLabel::addLineRect(std::vector<QRectF>& rects, const QTextBlock& block,
                                     const QTextLine& line, BXKRange range) {
  const int lineFrom = block.position() + line.textStart();
  // Cuts the range to this line: for a line from 20 to 40, the range {15, 10} leaves 20 to 25.
  // Nothing is added when the two do not meet.
  const int start = std::max(static_cast<int>(range.location), lineFrom);
  const int stop = std::min(static_cast<int>(rangeEnd(range)), lineFrom + line.textLength());
  if (start >= stop) return;
  const QPointF origin = block.layout()->position();
  const qreal left = line.cursorToX(start - block.position());
  const qreal right = line.cursorToX(stop - block.position());
  // In right-to-left text the start lies to the right of the stop, hence the minimum and the
  // absolute width. Line coordinates are relative to the layout, so its origin is added.
  rects.emplace_back(origin.x() + std::min(left, right), origin.y() + line.y(),
                     std::abs(right - left), line.height());
}

int BXKAttributedLabel::characterIndexAt(const QPointF& point) const {
  layOut();
  int index = document_->documentLayout()->hitTest(point, Qt::FuzzyHit);
  const QTextBlock block = document_->findBlock(index);
  if (index < 0 || !block.isValid()) return -1;
  const QTextLayout* const layout = block.layout();
  const QTextLine line = lineAtY(*layout, point.y() - layout->position().y());
  if (!line.isValid()) return -1;
  const int start = block.position() + line.textStart();
  const int end = start + line.textLength();
  // An empty line has no character to report.
  if (start == end) return -1;
  // A position lies between characters: take the one under the point.
  if (index >= end) return end - 1;
  // A hit on the right half of a character gives the position after it. If that is 12 and the
  // point lies left of boundary 12, the character is 11. The start of the line is never stepped
  // past, so the result stays on the line under the point.
  const qreal boundary = layout->position().x() + line.cursorToX(index - block.position());
  if (index > start && point.x() < boundary) --index;
  return index;
}

bool BXKAttributedLabel::reportActionLinksAt(int index, const QPointF& point) {
  bool matched = false;
  const QPointer<BXKAttributedLabel> self(this);
  // A copy, because the delegate may add action links or delete the label while the loop runs.
  const std::vector<LinkInfo> records = actionlinkInfos_;
  for (const LinkInfo& record : records) {
    if (!contains(record.range, index)) continue;
    matched = true;
    if (const auto delegate = labelDelegate_.lock()) {
      delegate->attributedLabelDidSelectActionLink(*this, point);
    }
    // The delegate may have closed the row.
    if (!self) break;
  }
  // True for a match even when no delegate is left to tell, so the press still counts as taken.
  return matched;
}

void BXKAttributedLabel::changed() {
  links_.reset();
  update();
}
