#include <gtest/gtest.h>

#include <QAccessible>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <random>
#include <utility>
#include <vector>

#include "app/kit/Accessibility.h"
#include "app/kit/TextEventOffsets.h"
#include "app/kit/Views/BXKTextView.h"
#include "app/kit/Views/BXKTextViewAccessible.h"

// The message input as a screen reader reads it: every offset counts
// characters (code points), whatever the text holds.
namespace brixo::test {
namespace {

QAccessibleTextInterface& TextOf(BXKTextView& view) {
  QAccessibleInterface* const face = QAccessible::queryAccessibleInterface(&view);
  EXPECT_NE(dynamic_cast<BXKTextViewAccessible*>(face), nullptr);
  return *face->textInterface();
}

// The text's characters, each as a string of its own.
QStringList CharactersOf(const QString& text) {
  QStringList characters;
  for (const char32_t code : text.toUcs4()) characters.append(QString::fromUcs4(&code, 1));
  return characters;
}

// What a reader reads of `text` in the input, character by character, and
// how its offsets come back from the input's caret and selection.
void ExpectReadInCharacters(BXKTextView& view, const QString& text) {
  SCOPED_TRACE(text.toStdString());
  view.setPlainText(text);
  QAccessibleTextInterface& read = TextOf(view);
  const QStringList characters = CharactersOf(text);
  const int count = static_cast<int>(characters.size());
  ASSERT_EQ(read.characterCount(), count);
  EXPECT_EQ(read.text(0, -1), text);
  EXPECT_EQ(read.text(0, count), text);
  for (int offset = 0; offset < count; ++offset) {
    EXPECT_EQ(read.text(offset, offset + 1), characters[offset]) << "at " << offset;
    read.setCursorPosition(offset);
    EXPECT_EQ(read.cursorPosition(), offset);
    EXPECT_EQ(view.textCursor().position(), characters.mid(0, offset).join(QString()).size());
    // A reader's character is a whole grapheme that holds the offset.
    int start = -1;
    int end = -1;
    const QString at = read.textAtOffset(offset, QAccessible::CharBoundary, &start, &end);
    EXPECT_TRUE(start <= offset && offset < end) << start << ".." << end << " at " << offset;
    EXPECT_EQ(at, read.text(start, end));
    // Plain text is one style: one run from anywhere.
    read.attributes(offset, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(0, count)) << "at " << offset;
  }
  QTextCursor end(view.document());
  end.movePosition(QTextCursor::End);
  view.setTextCursor(end);
  EXPECT_EQ(read.cursorPosition(), count);
  read.setSelection(0, 0, count);
  int start = -1;
  int stop = -1;
  read.selection(0, &start, &stop);
  EXPECT_EQ(std::pair(start, stop), std::pair(0, count));
  EXPECT_EQ(view.textCursor().selectedText().size(), text.size());
}

// Emoji sequences, flags, combining marks and lines: each read in
// characters, never in halves of one.
TEST(TextViewAccessibleTest, OffsetsCountCharacters) {
  bxk::installAccessibleFactory();
  BXKTextView view;
  for (const QString& text : {
           QStringLiteral(u"😊"),
           QStringLiteral(u"a😊b"),
           QStringLiteral(u"👨‍👩‍👧 family"),
           QStringLiteral(u"👍🏽👍🏿"),
           QStringLiteral(u"🇩🇪🇫🇷 flags"),
           QStringLiteral(u"🏴󠁧󠁢󠁳󠁣󠁴󠁿 tag flag"),
           QStringLiteral(u"e\u0301te\u0301 cafe\u0301"),
           QStringLiteral(u"1\uFE0F\u20E3 keycap"),
           QStringLiteral(u"line one\n😊 two\n\nfour 🇯🇵"),
           QStringLiteral(u"𝔘𝔫𝔦𝔠𝔬𝔡𝔢"),
       }) {
    ExpectReadInCharacters(view, text);
  }
}

// Any mix of one-unit characters, characters beyond the first plane,
// combining marks and line breaks reads the same way.
TEST(TextViewAccessibleTest, AnyMixReadsInCharacters) {
  bxk::installAccessibleFactory();
  BXKTextView view;
  const std::vector<QString> pieces = {
      QStringLiteral("a"),           QStringLiteral(" "),     QStringLiteral(u"é"),
      QStringLiteral(u"\u0301"),     QStringLiteral(u"😀"),    QStringLiteral(u"🇺"),
      QStringLiteral(u"\u200D"),     QStringLiteral(u"🏽"), QStringLiteral("\n"),
      QStringLiteral(u"\U000E0067"), QStringLiteral(u"中"),   QStringLiteral(u"\uFE0F")};
  std::mt19937 random(117);
  for (int round = 0; round < 60; ++round) {
    QString text;
    for (int left = std::uniform_int_distribution<int>(0, 12)(random); left > 0; --left) {
      text += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
    }
    ExpectReadInCharacters(view, text);
  }
}

// A run of attributes spans one style, across line breaks; lines are read as
// drawn and edits from a reader land at the character it names.
TEST(TextViewAccessibleTest, RunsFollowStylesAndEditsLandOnCharacters) {
  bxk::installAccessibleFactory();
  BXKTextView view;
  view.setLineWrapMode(QTextEdit::NoWrap);
  view.setPlainText(QStringLiteral(u"😊 one\ntwo 🇫🇷 three"));
  QAccessibleTextInterface& read = TextOf(view);
  QTextCursor bold(view.document());
  bold.setPosition(11);  // "🇫🇷", four units from unit 11
  bold.setPosition(15, QTextCursor::KeepAnchor);
  QTextCharFormat format;
  format.setFontWeight(QFont::Bold);
  bold.mergeCharFormat(format);
  const struct {
    int offset;
    std::pair<int, int> run;
  } runs[] = {{0, {0, 10}},   {6, {0, 10}},   {9, {0, 10}},  {10, {10, 12}},
              {11, {10, 12}}, {12, {12, 18}}, {18, {12, 18}}};
  for (const auto& each : runs) {
    int start = -1;
    int end = -1;
    read.attributes(each.offset, &start, &end);
    EXPECT_EQ(std::pair(start, end), each.run) << "at " << each.offset;
  }
  int start = -1;
  int end = -1;
  EXPECT_EQ(read.textAtOffset(1, QAccessible::LineBoundary, &start, &end),
            QStringLiteral(u"😊 one\n"));
  EXPECT_EQ(std::pair(start, end), std::pair(0, 6));
  EXPECT_EQ(read.textAfterOffset(1, QAccessible::LineBoundary, &start, &end),
            QStringLiteral(u"two 🇫🇷 three"));
  EXPECT_EQ(std::pair(start, end), std::pair(6, 18));
  EXPECT_EQ(read.textBeforeOffset(7, QAccessible::LineBoundary, &start, &end),
            QStringLiteral(u"😊 one\n"));

  QAccessibleEditableTextInterface& edit =
      *QAccessible::queryAccessibleInterface(&view)->editableTextInterface();
  edit.insertText(1, QStringLiteral("!"));
  EXPECT_EQ(view.toPlainText(), QStringLiteral(u"😊! one\ntwo 🇫🇷 three"));
  edit.replaceText(0, 2, QStringLiteral(u"🙂"));
  EXPECT_EQ(view.toPlainText(), QStringLiteral(u"🙂 one\ntwo 🇫🇷 three"));
  edit.deleteText(10, 12);
  EXPECT_EQ(view.toPlainText(), QStringLiteral(u"🙂 one\ntwo  three"));
}

// News of an edit, the caret and the selection counts characters too.
TEST(TextViewAccessibleTest, NewsOfTheTextCountsCharacters) {
  bxk::installAccessibleFactory();
  BXKTextView view;
  view.setPlainText(QStringLiteral(u"😊😊ab"));
  std::vector<std::pair<QAccessible::Event, int>> told;
  const auto hear = [&told](QAccessibleEvent* event) {
    int at = -1;
    if (event->type() == QAccessible::TextInserted) {
      at = static_cast<QAccessibleTextInsertEvent*>(event)->changePosition();
    } else if (event->type() == QAccessible::TextCaretMoved) {
      at = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
    } else if (event->type() == QAccessible::TextSelectionChanged) {
      at = static_cast<QAccessibleTextSelectionEvent*>(event)->selectionEnd();
    }
    told.emplace_back(event->type(), at);
  };
  QAccessibleTextInsertEvent insert(&view, 4, QStringLiteral("a"));
  QAccessibleTextCursorEvent caret(&view, 6);
  QAccessibleTextSelectionEvent selection(&view, 2, 4);
  for (QAccessibleEvent* event :
       std::initializer_list<QAccessibleEvent*>{&insert, &caret, &selection}) {
    EXPECT_TRUE(bxk::forwardInCharacters(*event, hear));
  }
  EXPECT_EQ(told, (std::vector<std::pair<QAccessible::Event, int>>{
                      {QAccessible::TextInserted, 2},
                      {QAccessible::TextCaretMoved, 4},
                      {QAccessible::TextSelectionChanged, 2}}));
  QWidget other;
  QAccessibleEvent focus(&other, QAccessible::Focus);
  EXPECT_FALSE(bxk::forwardInCharacters(focus, hear));
  EXPECT_EQ(told.size(), 3U);
}

}  // namespace
}  // namespace brixo::test
