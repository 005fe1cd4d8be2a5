/*
 * Presents a chat label to assistive technology as static text whose links are its children. Child
 * queries all pass through links(), which compares the label's current links with the snapshot in
 * shownLinks_ and registers new link interfaces when they differ. linkIds_ and shownLinks_
 * therefore change together and match index for index. The text and selection methods keep no
 * state: they read the label on each call and share one set of offsets, the document's character
 * positions.
 */
#include "app/chat/BXKAttributedLabelAccessible.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>

#include "app/chat/BXKAttributedLabel.h"
#include "app/chat/BXKAttributedLabelLinkAccessible.h"
#include "app/kit/ShownPart.h"

BXKAttributedLabelAccessible::BXKAttributedLabelAccessible(BXKAttributedLabel* label)
    : QAccessibleWidget(label, QAccessible::StaticText) {}

BXKAttributedLabelAccessible::~BXKAttributedLabelAccessible() { forgetLinks(); }

// Deleting by id also destroys the interface, so a pointer that child() returned earlier is dead
// after this.
void BXKAttributedLabelAccessible::forgetLinks() const {
  for (const QAccessible::Id id : linkIds_) QAccessible::deleteAccessibleInterface(id);
  linkIds_.clear();
  shownLinks_.clear();
}

namespace {

// Rectangles count too, so a new width that moves a link makes the lists differ even when text and
// addresses stay the same. Lists of different length are unequal.
bool sameLinks(const std::vector<BXKAttributedLabel::LinkInfo>& a,
               const std::vector<BXKAttributedLabel::LinkInfo>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.range == y.range && x.url == y.url && x.rects == y.rects;
  });
}

}  // namespace

const std::vector<QAccessible::Id>& BXKAttributedLabelAccessible::links() const {
  const std::vector<BXKAttributedLabel::LinkInfo> now =
      label().hyperlinkInfos().value_or(std::vector<BXKAttributedLabel::LinkInfo>{});
  // Unchanged links keep their ids, so a client holding a child across queries still holds a live
  // one.
  if (sameLinks(now, shownLinks_)) return linkIds_;
  forgetLinks();
  for (const BXKAttributedLabel::LinkInfo& link : now) {
    linkIds_.push_back(QAccessible::registerAccessibleInterface(
        new BXKAttributedLabelLinkAccessible(label(), link)));
  }
  shownLinks_ = now;
  return linkIds_;
}

int BXKAttributedLabelAccessible::childCount() const { return static_cast<int>(links().size()); }

QAccessibleInterface* BXKAttributedLabelAccessible::child(int index) const {
  const std::vector<QAccessible::Id>& ids = links();
  // The bounds are checked after links() has refreshed the list, so an index from before a text
  // change may yield null.
  if (index < 0 || index >= static_cast<int>(ids.size())) return nullptr;
  return QAccessible::accessibleInterface(ids[static_cast<size_t>(index)]);
}

int BXKAttributedLabelAccessible::indexOfChild(const QAccessibleInterface* child) const {
  if (!child) return -1;
  const std::vector<QAccessible::Id>& ids = links();
  for (size_t i = 0; i < ids.size(); ++i) {
    // Compares identity, so a child from a list since replaced is not found and gives -1.
    if (QAccessible::accessibleInterface(ids[i]) == child) return static_cast<int>(i);
  }
  return -1;
}

// The cast holds because the constructor accepts only a BXKAttributedLabel.
BXKAttributedLabel& BXKAttributedLabelAccessible::label() const {
  return *static_cast<BXKAttributedLabel*>(widget());
}

// Offsets count the document's characters: a swatch keeps its place as a
// space, so that offsets and rectangles agree.
QString BXKAttributedLabelAccessible::plainText() const {
  QString text = label().stringValue();
  // One character replaces one character, so the length stays the same.
  text.replace(QChar::ObjectReplacementCharacter, QLatin1Char(' '));
  return text;
}

void* BXKAttributedLabelAccessible::interface_cast(QAccessible::InterfaceType type) {
  // The cast to the text interface must come before the conversion to void*, since that base may
  // lie at another address within the object.
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

// A message scrolled out of sight is not showing.
QAccessible::State BXKAttributedLabelAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.offscreen = bxk::drawnNowhere(label());
  return state;
}

QString BXKAttributedLabelAccessible::text(QAccessible::Text type) const {
  // A name set on the widget wins, through the base class. The fallback collapses whitespace, so
  // offsets do not apply to it as they do to the value.
  if (type == QAccessible::Name && widget()->accessibleName().isEmpty()) {
    return plainText().simplified();
  }
  if (type == QAccessible::Value) return plainText();
  return QAccessibleWidget::text(type);
}

void BXKAttributedLabelAccessible::selection(int selectionIndex, int* startOffset,
                                             int* endOffset) const {
  const auto [anchor, end] = label().selectionRange();
  *startOffset = 0;
  *endOffset = 0;
  // A drag may run backwards: anchor 9 and end 4 are reported as 4 to 9. With no selection both
  // offsets stay 0.
  if (selectionIndex != 0 || anchor < 0 || anchor == end) return;
  *startOffset = std::min(anchor, end);
  *endOffset = std::max(anchor, end);
}

int BXKAttributedLabelAccessible::selectionCount() const {
  const auto [anchor, end] = label().selectionRange();
  return anchor >= 0 && anchor != end ? 1 : 0;
}

// The label holds a single selection, so adding one replaces it.
void BXKAttributedLabelAccessible::addSelection(int startOffset, int endOffset) {
  setSelection(0, startOffset, endOffset);
}

void BXKAttributedLabelAccessible::removeSelection(int /*selectionIndex*/) {
  label().setSelectionRange(-1, -1);
}

void BXKAttributedLabelAccessible::setSelection(int /*selectionIndex*/, int startOffset,
                                                int endOffset) {
  const int count = characterCount();
  // With 10 characters, a request for -3 to 25 selects 0 to 10. The order is kept, so a start
  // beyond the end makes a backward selection.
  label().setSelectionRange(std::clamp(startOffset, 0, count), std::clamp(endOffset, 0, count));
}

int BXKAttributedLabelAccessible::cursorPosition() const {
  const int end = label().selectionRange().second;
  // The moving end of the selection serves as the cursor; -1, for no selection, becomes 0.
  return std::max(0, end);
}

void BXKAttributedLabelAccessible::setCursorPosition(int /*position*/) {}

QString BXKAttributedLabelAccessible::text(int startOffset, int endOffset) const {
  const QString whole = plainText();
  const int start = std::clamp(startOffset, 0, static_cast<int>(whole.size()));
  // A negative end means the end of the text. Clamping to `start` keeps the length from going
  // negative: on "hello", 1 to -1 gives "ello" and 3 to 1 gives an empty string.
  const int end = endOffset < 0 ? static_cast<int>(whole.size())
                                : std::clamp(endOffset, start, static_cast<int>(whole.size()));
  return whole.mid(start, end - start);
}

int BXKAttributedLabelAccessible::characterCount() const {
  return static_cast<int>(plainText().size());
}

QRect BXKAttributedLabelAccessible::characterRect(int offset) const {
  const QTextDocument& document = label().document();
  const QTextBlock block = document.findBlock(offset);
  if (!block.isValid() || !block.layout()) return {};
  const QTextLayout& layout = *block.layout();
  // Layout positions count from the start of the block, while `offset` counts from the start of
  // the document.
  const int inBlock = offset - block.position();
  const QTextLine line = layout.lineForTextPosition(inBlock);
  if (!line.isValid()) return {};
  const qreal left = line.cursorToX(inBlock);
  const qreal right = line.cursorToX(inBlock + 1);
  // In right-to-left text the next cursor position lies to the left, hence the minimum and the
  // absolute width. The layout's position turns line coordinates into document ones.
  const QRectF local(layout.position().x() + std::min(left, right),
                     layout.position().y() + line.y(), std::abs(right - left), line.height());
  return QRect(label().mapToGlobal(local.topLeft().toPoint()), local.size().toSize());
}

int BXKAttributedLabelAccessible::offsetAtPoint(const QPoint& point) const {
  const QPointF local = label().mapFromGlobal(point);
  // An exact hit is required, so a point beside the text gives -1, not the nearest character.
  return label().document().documentLayout()->hitTest(local, Qt::ExactHit);
}

void BXKAttributedLabelAccessible::scrollToSubstring(int /*startIndex*/, int /*endIndex*/) {}

QString BXKAttributedLabelAccessible::attributes(int offset, int* startOffset,
                                                 int* endOffset) const {
  *startOffset = offset;
  *endOffset = offset;
  return QString();
}
