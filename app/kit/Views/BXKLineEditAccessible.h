#ifndef BRIXO_APP_KIT_VIEWS_BXK_LINE_EDIT_ACCESSIBLE_H_
#define BRIXO_APP_KIT_VIEWS_BXK_LINE_EDIT_ACCESSIBLE_H_

#include <QString>
#include <utility>

#include "app/kit/Views/BXKCharacterTextAccessible.h"

class QLineEdit;

// A one-line text field as a screen reader reads it, in characters. The
// field's attributes hold for its whole text, so a reader that reads a field
// by its runs of attributes reads it all: the stock interface gave every
// offset an empty run, and the last character fell outside them. A field
// that hides what is typed shows nothing.
class BXKLineEditAccessible : public BXKCharacterTextAccessible {
 public:
  explicit BXKLineEditAccessible(QLineEdit* field);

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

 private:
  QLineEdit& field() const;
  void setFieldText(const QString& text);
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_LINE_EDIT_ACCESSIBLE_H_
