#ifndef BRIXO_APP_KIT_VIEWS_BXK_TEXT_VIEW_ACCESSIBLE_H_
#define BRIXO_APP_KIT_VIEWS_BXK_TEXT_VIEW_ACCESSIBLE_H_

#include <QString>
#include <utility>

#include "app/kit/Views/BXKCharacterTextAccessible.h"

class BXKTextView;

// The message input as a screen reader reads it, in characters. A run of
// attributes spans all the text drawn in one style, across lines; a line is
// a line as drawn, wrapped where the view wraps it.
class BXKTextViewAccessible : public BXKCharacterTextAccessible {
 public:
  explicit BXKTextViewAccessible(BXKTextView* view);

  QString text(QAccessible::Text type) const override;
  void setText(QAccessible::Text type, const QString& text) override;
  QAccessible::State state() const override;

  using BXKCharacterTextAccessible::text;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;

 protected:
  QString readable() const override;
  int caretUnits() const override;
  void placeCaret(int units) override;
  std::pair<int, int> selectedUnits() const override;
  void selectUnits(int start, int end) override;
  void clearSelection() override;
  void replaceUnits(int start, int length, const QString& text) override;
  std::pair<int, int> styleRunAt(int units) const override;
  QString textBesideUnits(Side side, int units, QAccessible::TextBoundaryType boundaryType,
                          int* start, int* end) const override;

 private:
  BXKTextView& view() const;
  // The drawn line holding the UTF-16 position `at`, as [start, end) in
  // units; its end takes in the line break that ends it.
  std::pair<int, int> lineAt(int at) const;
  QString lineBeside(Side side, int units, int* start, int* end) const;
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_TEXT_VIEW_ACCESSIBLE_H_
