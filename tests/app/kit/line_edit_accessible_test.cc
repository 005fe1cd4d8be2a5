/*
 * Checks what a QLineEdit tells assistive tools through its accessible text interface. Offsets
 * there count characters, whereas the field itself counts UTF-16 units, so an emoji of two units
 * tells them apart. The factory is installed before a field is first queried, because Qt keeps the
 * interface it makes then.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLineEdit>
#include <QString>
#include <utility>

#include "app/kit/Accessibility.h"
#include "app/kit/Views/BXKLineEditAccessible.h"

namespace brixo::test {
namespace {

// The reference points into the interface Qt holds for the field, so it must not outlive the
// field.
QAccessibleTextInterface& TextOf(QLineEdit& field) {
  QAccessibleInterface* const face = QAccessible::queryAccessibleInterface(&field);
  EXPECT_NE(dynamic_cast<BXKLineEditAccessible*>(face), nullptr);
  return *face->textInterface();
}

// Every offset a reader gives or gets counts characters, an emoji one, on
// either side of it; the one run of attributes spans the whole text.
TEST(LineEditAccessibleTest, OffsetsCountCharactersAndOneRunSpansTheText) {
  bxk::installAccessibleFactory();
  QLineEdit field(QStringLiteral(u"a😀b"));
  QAccessibleTextInterface& text = TextOf(field);
  EXPECT_EQ(text.characterCount(), 3);
  EXPECT_EQ(text.text(0, -1), QStringLiteral(u"a😀b"));
  EXPECT_EQ(text.text(1, 2), QStringLiteral(u"😀"));
  EXPECT_EQ(text.cursorPosition(), 3);
  // Unit 3 lies just after the emoji, which is character offset 2.
  field.setCursorPosition(3);
  EXPECT_EQ(text.cursorPosition(), 2);
  text.setCursorPosition(1);
  EXPECT_EQ(field.cursorPosition(), 1);

  // Characters 1 to 3 are units 1 to 4 in the field.
  text.setSelection(0, 1, 3);
  EXPECT_EQ(field.selectedText(), QStringLiteral(u"😀b"));
  int start = -1;
  int end = -1;
  text.selection(0, &start, &end);
  EXPECT_EQ(std::pair(start, end), std::pair(1, 3));
  EXPECT_EQ(text.textAtOffset(1, QAccessible::CharBoundary, &start, &end), QStringLiteral(u"😀"));
  EXPECT_EQ(std::pair(start, end), std::pair(1, 2));
  EXPECT_EQ(text.textAtOffset(2, QAccessible::LineBoundary, &start, &end), field.text());
  EXPECT_EQ(std::pair(start, end), std::pair(0, 3));

  for (const int offset : {0, 2, 3}) {
    text.attributes(offset, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(0, 3)) << offset;
  }
  // Offset 3, the end of the text, still belongs to the run; 4 lies past it and gives no range.
  text.attributes(4, &start, &end);
  EXPECT_EQ(std::pair(start, end), std::pair(-1, -1));

  QAccessibleEditableTextInterface& editable =
      *QAccessible::queryAccessibleInterface(&field)->editableTextInterface();
  // Character 2 is unit 3, so x lands behind the emoji without splitting it. Replacing characters
  // 1 to 3 then removes both the emoji and x.
  editable.insertText(2, QStringLiteral("x"));
  EXPECT_EQ(field.text(), QStringLiteral(u"a😀xb"));
  editable.replaceText(1, 3, QStringLiteral("y"));
  EXPECT_EQ(field.text(), QStringLiteral("ayb"));
  field.setReadOnly(true);
  editable.deleteText(0, 3);
  EXPECT_EQ(field.text(), QStringLiteral("ayb"));
}

// A field that hides what is typed keeps Qt's own reading; one hidden later
// gives a reader nothing of its text.
TEST(LineEditAccessibleTest, AHiddenFieldGivesNothingOfItsText) {
  bxk::installAccessibleFactory();
  QLineEdit password(QStringLiteral("secret"));
  // Set before the first query, as the echo mode at that moment decides which interface is made.
  password.setEchoMode(QLineEdit::Password);
  EXPECT_EQ(dynamic_cast<BXKLineEditAccessible*>(QAccessible::queryAccessibleInterface(&password)),
            nullptr);

  QLineEdit field(QStringLiteral("secret"));
  QAccessibleTextInterface& text = TextOf(field);
  // The kit's interface already exists here, so it has to heed the echo mode when it is read.
  field.setEchoMode(QLineEdit::Password);
  EXPECT_EQ(text.characterCount(), 0);
  EXPECT_EQ(text.text(0, -1), QString());
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&field)->text(QAccessible::Value), QString());
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(&field)->state().passwordEdit);
}

}  // namespace
}  // namespace brixo::test
