#ifndef BRIXO_APP_CHAT_BXK_ATTRIBUTED_LABEL_ACCESSIBLE_H_
#define BRIXO_APP_CHAT_BXK_ATTRIBUTED_LABEL_ACCESSIBLE_H_

#include <QAccessibleWidget>
#include <vector>

#include "app/chat/BXKAttributedLabel.h"

// A message's text as assistive technology reads it: static text whose name
// is the plain text (link texts included, swatches left out), readable and
// selectable through the text interface, with one link child for each link
// of the text, in order.
class BXKAttributedLabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit BXKAttributedLabelAccessible(BXKAttributedLabel* label);
  ~BXKAttributedLabelAccessible() override;

  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;

  void* interface_cast(QAccessible::InterfaceType type) override;
  QString text(QAccessible::Text type) const override;
  QAccessible::State state() const override;

  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

 private:
  BXKAttributedLabel& label() const;
  QString plainText() const;
  // The links' interfaces, made again when the text's links changed.
  const std::vector<QAccessible::Id>& links() const;
  void forgetLinks() const;

  mutable std::vector<BXKAttributedLabel::LinkInfo> shownLinks_;
  mutable std::vector<QAccessible::Id> linkIds_;
};

#endif  // BRIXO_APP_CHAT_BXK_ATTRIBUTED_LABEL_ACCESSIBLE_H_
