/*
 * Presents one link of a label to assistive technology as a leaf object with a name, a place on
 * the screen, a state and a press action. The link is a copy taken at construction, while the
 * label is held through a guarded pointer. Text, visibility and keyboard focus are therefore read
 * from the label at each call, and each such read tests first that the label still exists. Once it
 * is gone, the object reports itself invalid and answers with empty values, though the address and
 * the indices still come from the copy.
 */
#include "app/chat/BXKAttributedLabelLinkAccessible.h"

#include <QWidget>
#include <QWindow>
#include <utility>

#include "app/kit/ShownPart.h"

namespace {

// All of the link's lines, on the screen, whether drawn or scrolled away.
QRect linkOnScreen(const QWidget& label, const BXKAttributedLabel::LinkInfo& link) {
  // A link that wraps has one rectangle per line, and the result is the box around them. Lines at
  // (10,0) 50x18 and (0,18) 30x18 give (0,0) 60x36. Rounding goes outwards, so no part of a line
  // is cut off.
  QRectF united;
  for (const QRectF& line : link.rects) united = united.united(line);
  const QRect local = united.toAlignedRect();
  return QRect(label.mapToGlobal(local.topLeft()), local.size());
}

}  // namespace

BXKAttributedLabelLinkAccessible::BXKAttributedLabelLinkAccessible(
    BXKAttributedLabel& label, BXKAttributedLabel::LinkInfo link)
    : label_(&label), link_(std::move(link)) {}

void* BXKAttributedLabelLinkAccessible::interface_cast(QAccessible::InterfaceType type) {
  // The caller gets a bare void pointer and casts it back to the interface, so the cast here has
  // to pick the right base class. With several bases, their addresses differ.
  if (type == QAccessible::HyperlinkInterface) {
    return static_cast<QAccessibleHyperlinkInterface*>(this);
  }
  if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
  return nullptr;
}

bool BXKAttributedLabelLinkAccessible::isValid() const { return !label_.isNull(); }

// A run of text, not an object of its own.
QObject* BXKAttributedLabelLinkAccessible::object() const { return nullptr; }

QWindow* BXKAttributedLabelLinkAccessible::window() const {
  // The top-level widget has no window handle until its native window is made, so null is a normal
  // answer here.
  if (!label_) return nullptr;
  const QWidget* const top = label_->window();
  return top ? top->windowHandle() : nullptr;
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
BXKAttributedLabelLinkAccessible::relations(QAccessible::Relation /*match*/) const {
  return {};
}

QAccessibleInterface* BXKAttributedLabelLinkAccessible::focusChild() const { return nullptr; }

QAccessibleInterface* BXKAttributedLabelLinkAccessible::childAt(int /*x*/, int /*y*/) const {
  return nullptr;
}

QAccessibleInterface* BXKAttributedLabelLinkAccessible::parent() const {
  return label_ ? QAccessible::queryAccessibleInterface(label_.data()) : nullptr;
}

QAccessibleInterface* BXKAttributedLabelLinkAccessible::child(int /*index*/) const {
  return nullptr;
}

int BXKAttributedLabelLinkAccessible::childCount() const { return 0; }

int BXKAttributedLabelLinkAccessible::indexOfChild(const QAccessibleInterface* /*child*/) const {
  return -1;
}

QString BXKAttributedLabelLinkAccessible::text(QAccessible::Text type) const {
  switch (type) {
    case QAccessible::Name: {
      // Line breaks and runs of spaces become single spaces, so a wrapped link is read as one
      // phrase. A link whose text is blank is named by its address instead.
      const QString shown = anchor().simplified();
      return shown.isEmpty() ? link_.url : shown;
    }
    case QAccessible::Description:
    case QAccessible::Value:
      return link_.url;
    default:
      return QString();
  }
}

void BXKAttributedLabelLinkAccessible::setText(QAccessible::Text /*type*/,
                                               const QString& /*text*/) {}

QRect BXKAttributedLabelLinkAccessible::rect() const {
  if (!label_) return {};
  const QRect whole = linkOnScreen(*label_, link_);
  // Where it is drawn: a link half scrolled under the header is its part
  // below it, so that a hit test at its middle finds it, not the header.
  const QRect shown = whole & bxk::shownPart(*label_);
  // A link wholly out of sight keeps its full rectangle, so it still has a position; state() marks
  // it offscreen.
  return shown.isEmpty() ? whole : shown;
}

QAccessible::Role BXKAttributedLabelLinkAccessible::role() const { return QAccessible::Link; }

QAccessible::State BXKAttributedLabelLinkAccessible::state() const {
  QAccessible::State state;
  state.linked = true;
  // A missing label counts as invisible. That also keeps the offscreen test below from
  // dereferencing it.
  state.invisible = !label_ || !label_->isVisible();
  // A link scrolled out of sight (under the header, say) is not showing.
  state.offscreen = !state.invisible && !bxk::showsInside(*label_, linkOnScreen(*label_, link_));
  // Tab reaches a message's links from the message list.
  state.focusable = true;
  state.focused = label_ && keyboardOnThis();
  return state;
}

bool BXKAttributedLabelLinkAccessible::keyboardOnThis() const {
  const int index = label_->keyboardLink();
  const std::vector<BXKAttributedLabel::LinkInfo>& links = label_->links();
  // The index is checked against the links the label has now, which may differ from those it had
  // when this object was made.
  if (index < 0 || index >= static_cast<int>(links.size())) return false;
  const BXKAttributedLabel::LinkInfo& focused = links[static_cast<size_t>(index)];
  // Compared by value, since link_ is a copy: both the range and the address must match.
  return focused.range == link_.range && focused.url == link_.url;
}

QString BXKAttributedLabelLinkAccessible::anchor() const {
  return label_ ? label_->stringValue().mid(link_.range.location, link_.range.length) : QString();
}

QString BXKAttributedLabelLinkAccessible::anchorTarget() const { return link_.url; }

int BXKAttributedLabelLinkAccessible::startIndex() const {
  return static_cast<int>(link_.range.location);
}

int BXKAttributedLabelLinkAccessible::endIndex() const {
  // One past the last character: a link at 5 of length 4 ends at 9.
  return static_cast<int>(link_.range.location + link_.range.length);
}

QStringList BXKAttributedLabelLinkAccessible::actionNames() const {
  return {QAccessibleActionInterface::pressAction()};
}

void BXKAttributedLabelLinkAccessible::doAction(const QString& actionName) {
  // Action names other than press are ignored, as is a press after the label is gone.
  if (label_ && actionName == QAccessibleActionInterface::pressAction())
    label_->openHyperlink(link_);
}

QStringList BXKAttributedLabelLinkAccessible::keyBindingsForAction(
    const QString& actionName) const {
  if (actionName == QAccessibleActionInterface::pressAction()) return {QStringLiteral("Return")};
  return {};
}
