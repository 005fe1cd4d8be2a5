#ifndef BRIXO_APP_KIT_VIEWS_BXK_LINE_EDIT_ACCESSIBLE_H_
#define BRIXO_APP_KIT_VIEWS_BXK_LINE_EDIT_ACCESSIBLE_H_

#include <QAccessibleWidget>
#include <QString>

class QLineEdit;

// A one-line text field as a screen reader reads it. Offsets count
// characters (code points), as assistive technology counts them, not UTF-16
// units: an emoji is one character. The field's attributes hold for its whole
// text, so a reader that reads a field by its runs of attributes reads it all:
// the stock interface gave every offset an empty run, and the last character
// fell outside them. A field that hides what is typed shows nothing.
class BXKLineEditAccessible : public QAccessibleWidget,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface {
 public:
  explicit BXKLineEditAccessible(QLineEdit* field);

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
  enum class Around { before, at, after };

  QLineEdit& field() const;
  // What the field lets a reader read: its text, or nothing while it hides it.
  QString readable() const;
  // Between a character offset and a UTF-16 index of the readable text.
  int unitsOf(int characters) const;
  int charactersOf(int units) const;
  QString textAround(Around where, int offset, QAccessible::TextBoundaryType boundaryType,
                     int* startOffset, int* endOffset) const;
  void setFieldText(const QString& text);
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_LINE_EDIT_ACCESSIBLE_H_
