#ifndef BRIXO_APP_KIT_VIEWS_BXK_CHARACTER_TEXT_ACCESSIBLE_H_
#define BRIXO_APP_KIT_VIEWS_BXK_CHARACTER_TEXT_ACCESSIBLE_H_

#include <QAccessibleWidget>
#include <QString>
#include <utility>

// An editable text as a screen reader reads it. Offsets count characters
// (code points), as assistive technology counts them, not UTF-16 units: an
// emoji is one character, a flag two, a letter with a combining mark two.
// The kinds of text field say, in UTF-16 units, what they hold and how they
// change; this tells it in characters.
class BXKCharacterTextAccessible : public QAccessibleWidget,
                                   public QAccessibleTextInterface,
                                   public QAccessibleEditableTextInterface {
 public:
  explicit BXKCharacterTextAccessible(QWidget* widget);

  void* interface_cast(QAccessible::InterfaceType type) override;
  using QAccessibleWidget::text;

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
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

  void deleteText(int startOffset, int endOffset) override;
  void insertText(int offset, const QString& text) override;
  void replaceText(int startOffset, int endOffset, const QString& text) override;

 protected:
  enum class Side { before, at, after };

  // What a reader may read of the field: its whole text, or nothing.
  virtual QString readable() const = 0;
  // The field's caret and selection, in UTF-16 units of the readable text;
  // the selection's ends are equal when nothing is selected.
  virtual int caretUnits() const = 0;
  virtual void placeCaret(int units) = 0;
  virtual std::pair<int, int> selectedUnits() const = 0;
  virtual void selectUnits(int start, int end) = 0;
  virtual void clearSelection() = 0;
  // Replaces `length` units from `start` as typing would, where the field
  // takes typing.
  virtual void replaceUnits(int start, int length, const QString& text) = 0;
  // The run of one style around the UTF-16 index `units`, as [start, end).
  virtual std::pair<int, int> styleRunAt(int units) const = 0;
  // The text by `boundaryType` beside the UTF-16 index `units`, with its
  // ends in units; Qt's own boundaries unless a field finds its own.
  virtual QString textBesideUnits(Side side, int units, QAccessible::TextBoundaryType boundaryType,
                                  int* start, int* end) const;

  // Between a character offset and a UTF-16 index of the readable text,
  // read anew each time: a query that goes between them more than once reads
  // the text once, as the message input's is its whole document.
  int unitsOf(int characters) const;
  int charactersOf(int units) const;

 private:
  QString textBeside(Side side, int offset, QAccessible::TextBoundaryType boundaryType,
                     int* startOffset, int* endOffset) const;
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_CHARACTER_TEXT_ACCESSIBLE_H_
