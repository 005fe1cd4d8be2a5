#include <gtest/gtest.h>

#include <QAccessible>
#include <QPushButton>
#include <QString>

#include "app/chat/EmojiPageView.h"
#include "app/chat/EmojiViewController.h"
#include "app/kit/Accessibility.h"
#include "app/kit/Additions/UnicodeNames.h"

// Emoji as a screen reader reads them: by the Unicode names of their
// characters, which it does not all know itself.
namespace brixo::test {
namespace {

// Emoji read by the names Unicode gives their characters, without the ones
// that only join or style them.
TEST(UnicodeNamesTest, EmojiReadByTheirCharactersNames) {
  const struct {
    QString text;
    QString names;
  } cases[] = {
      {QStringLiteral(u"😀"), QStringLiteral("grinning face")},
      {QStringLiteral(u"❤️"), QStringLiteral("heavy black heart")},
      {QStringLiteral(u"👍🏽"),
       QStringLiteral("thumbs up sign, emoji modifier fitzpatrick type-4")},
      {QStringLiteral(u"👨‍👩‍👧"), QStringLiteral("man, woman, girl")},
      {QStringLiteral(u"🇯🇵"), QStringLiteral("regional indicator symbol letter j, "
                                             "regional indicator symbol letter p")},
      {QStringLiteral(u"🏴󠁧󠁢󠁳󠁣󠁴󠁿"), QStringLiteral("waving black flag")},
      {QStringLiteral(u"1️⃣"), QStringLiteral("digit one, combining enclosing keycap")},
      {QString(), QString()},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(bxk::unicodeNames(each.text), each.names) << each.text.toStdString();
  }
}

// Every emoji of the picker's categories is read by name, never by its
// symbol alone.
TEST(UnicodeNamesTest, ThePickersEmojiAreReadByName) {
  bxk::installAccessibleFactory();
  EmojiViewController picker;
  picker.view()->show();
  for (const char* category : {"People", "Objects", "Nature", "Places", "Symbols"}) {
    SCOPED_TRACE(category);
    const QStringList emojis = picker._emojiTextsWithCategory(QString::fromLatin1(category));
    ASSERT_GE(emojis.size(), 40);
    EmojiPageView page;
    page.setButtonTexts(emojis, QRect(0, 0, 300, 300), QSize(35, 35), 8, 8);
    for (QPushButton* const button : page.buttons()) {
      const QString name = QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
      EXPECT_EQ(name, bxk::unicodeNames(button->text())) << button->text().toStdString();
      EXPECT_FALSE(name.isEmpty() || name.contains(button->text())) << name.toStdString();
    }
  }
}

}  // namespace
}  // namespace brixo::test
