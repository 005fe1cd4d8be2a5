#ifndef BRIXO_APP_KIT_VIEWS_BXK_TEXT_VIEW_ACCESSIBLE_H_
#define BRIXO_APP_KIT_VIEWS_BXK_TEXT_VIEW_ACCESSIBLE_H_

#include <QAccessibleWidget>
#include <QString>
#include <utility>

class BXKTextView;

// The message input as a screen reader reads it. Offsets count characters
// (code points), as assistive technology counts them, not UTF-16 units: an
// emoji is one character, a flag two, a letter with a combining mark two.
// A run of attributes spans all the text drawn in one style, across lines;
// a line is a line as drawn, wrapped where the view wraps it.
class BXKTextViewAccessible : public QAccessibleWidget,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface {
 public:
  explicit BXKTextViewAccessible(BXKTextView* view);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QString text(QAccessible::Text type) const override;
  void setText(QAccessible::Text type, const QString& text) override;
  QAccessible::State state() const override;

  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                           int* endOffset) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                          int* endOffset) const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                       int* endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

  void deleteText(int startOffset, int endOffset) override;
  void insertText(int offset, const QString& text) override;
  void replaceText(int startOffset, int endOffset, const QString& text) override;

 private:
  enum class Side { before, at, after };

  BXKTextView& view() const;
  QString whole() const;
  int unitsOf(int characters) const;
  int charactersOf(int units) const;
  // The drawn line holding the UTF-16 position `at`, as [start, end) in
  // units; its end takes in the line break that ends it.
  std::pair<int, int> lineAt(int at) const;
  // The run of one style around the UTF-16 position `at`, in units.
  std::pair<int, int> styleRunAt(int at) const;
  QString textBeside(Side side, int offset, QAccessible::TextBoundaryType boundaryType,
                     int* startOffset, int* endOffset) const;
  QString lineBeside(Side side, int units, int* start, int* end) const;
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_TEXT_VIEW_ACCESSIBLE_H_
