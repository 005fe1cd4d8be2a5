/*
 * Tests the emoji picker from its stored list of recent picks up to its mouse and keyboard
 * handling. The list lives in the defaults file, shared by the static recent-list functions and
 * the picker, so each test points the config folder at a fresh one and starts without picks.
 * Clicks and keys go to the real buttons, and PickRecorder, acting as delegate, notes each pick
 * together with what the file held at that moment. Other tests cover the grid's geometry, the
 * reuse of its buttons and the short code of each listed emoji.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "app/chat/EmojiPageView.h"
#include "app/chat/EmojiViewController.h"
#include "app/kit/UserDefaults.h"
#include "cocoa/BXCMessageFormatter.h"
#include "support/test_environment.h"
#include "tests/app/support/app_test.h"

namespace {

// Has to match the key the picker stores under, since tests plant broken values there and read
// picks back from it. The value is a JSON array kept as text.
const QString kRecentKey = QStringLiteral("recent_used_emoji_character_key");

// Gives distinct one-unit characters in a row from U+2600, so a text tells its index: Emojis(46)
// ends at U+262D.
QStringList Emojis(int count) {
  QStringList texts;
  for (int index = 0; index < count; ++index) texts.append(QString(QChar(0x2600 + index)));
  return texts;
}

// What a pick finds in the defaults file when it reaches the delegate. The
// file is read through a copy: settings of one file share unwritten values
// within a process.
class PickRecorder : public QObject, public EmojiViewControllerDelegate {
 public:
  void didSelectEmoji(EmojiViewController&, const QString& emoji) override {
    picked.append(emoji);
    // QFile::copy fails when the target exists, so each pick copies into a folder made for it.
    const QString copy = QString::fromStdString(brixo::test::MakeTempDir("pick")) + "/copy.ini";
    QFile::copy(UserDefaults::standardUserDefaults().filePath(), copy);
    storedAtPick = QSettings(copy, QSettings::IniFormat).value(kRecentKey).toString();
  }
  QStringList picked;
  QString storedAtPick;
};

// Each test gets an empty config folder of its own.
class EmojiPickerTest : public brixo::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    if (HasFatalFailure()) return;
    // The environment belongs to the whole process, so the earlier value is kept for TearDown to
    // put back.
    previousConfig_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(brixo::test::MakeTempDir("config")));
  }

  void TearDown() override {
    qputenv("XDG_CONFIG_HOME", previousConfig_);
    AppTest::TearDown();
  }

  // Presses the page's button showing `emoji`.
  static void Press(EmojiViewController& picker, const QString& emoji) {
    // A page hides the buttons it doesn't need instead of deleting them, so only a visible one may
    // match.
    for (QPushButton* button : picker.pageView()->buttons()) {
      if (button->isVisible() && button->text() == emoji) {
        QTest::mouseClick(button, Qt::LeftButton);
        return;
      }
    }
    ADD_FAILURE() << "no button for " << emoji.toStdString();
  }

  QByteArray previousConfig_;

  // The view has to be shown, because Press skips buttons that aren't visible.
  static std::unique_ptr<EmojiViewController> Shown() {
    auto picker = std::make_unique<EmojiViewController>();
    picker->view()->show();
    return picker;
  }
};

TEST_F(EmojiPickerTest, APickGoesToTheFrontOnceAndTheListKeepsTheNewest45) {
  EmojiViewController::_addToRecentEmojis(QStringLiteral("a"));
  EmojiViewController::_addToRecentEmojis(QStringLiteral("b"));
  // Picking "a" again moves it to the front instead of adding a second one: "b", "a" becomes "a",
  // "b".
  EmojiViewController::_addToRecentEmojis(QStringLiteral("a"));
  EXPECT_EQ(EmojiViewController::recentEmojis(), (QStringList{"a", "b"}));

  const QStringList picks = Emojis(46);
  // With "a" and "b" that makes 48 different picks for 45 places. The oldest three go, which are
  // "a", "b" and picks[0], so picks[1] ends up last.
  for (const QString& emoji : picks) EmojiViewController::_addToRecentEmojis(emoji);
  const QStringList recent = EmojiViewController::recentEmojis();
  ASSERT_EQ(recent.size(), 45);
  EXPECT_EQ(recent.front(), picks.back());
  EXPECT_EQ(recent.back(), picks.at(1));
  EXPECT_FALSE(recent.contains(picks.front()));
}

TEST_F(EmojiPickerTest, AStoredValueThatIsNoArrayOfTextsReadsEmptyAndTheNextPickReplacesIt) {
  const std::vector<QVariant> stored = {
      QVariant(5),
      QVariant(QStringLiteral("😄")),           // a single text
      QVariant(QStringLiteral("[\"😄\", ")),    // broken JSON
      QVariant(QStringLiteral("[1, \"😄\"]")),  // not only texts
      QVariant(QStringLiteral("{\"a\": 1}")),
      QVariant(QStringList{"😄", "😃"}),  // a list INI keeps as a list
  };
  for (const QVariant& value : stored) {
    SCOPED_TRACE(value.toString().toStdString());
    {
      // The inner scope ends this QSettings before the list is read: its destructor writes the
      // value to the file.
      QSettings file(UserDefaults::standardUserDefaults().filePath(), QSettings::IniFormat);
      file.setValue(kRecentKey, value);
    }
    EXPECT_TRUE(EmojiViewController::recentEmojis().isEmpty());
    // The broken value is dropped whole, so the list holds just this pick. The next round
    // overwrites it again.
    EmojiViewController::_addToRecentEmojis(QStringLiteral("🎉"));
    EXPECT_EQ(EmojiViewController::recentEmojis(), QStringList{"🎉"});
  }
}

TEST_F(EmojiPickerTest, APickIsInTheFileBeforeTheDelegateHearsItAndWithoutOne) {
  const auto picker = Shown();
  PickRecorder recorder;
  picker->setDelegate(&recorder);
  const QString first = picker->_emojiTextsWithCategory(QStringLiteral("People")).at(3);
  Press(*picker, first);
  EXPECT_EQ(recorder.picked, QStringList{first});
  // The text copied during the callback already parses to a list with the pick, so the store was
  // written before the delegate was called.
  EXPECT_EQ(QJsonDocument::fromJson(recorder.storedAtPick.toUtf8()).array().toVariantList(),
            QVariantList{first});

  // The picker is left holding a delegate that has been deleted. The press must not touch it, and
  // must still store the pick.
  auto gone = std::make_unique<PickRecorder>();
  picker->setDelegate(gone.get());
  gone.reset();
  const QString second = picker->_emojiTextsWithCategory(QStringLiteral("People")).at(0);
  Press(*picker, second);
  EXPECT_EQ(EmojiViewController::recentEmojis(), (QStringList{second, first}));
}

TEST_F(EmojiPickerTest, OpensOnPeopleAndTheRecentSegmentShowsThePicks) {
  // Stored before the picker is made. The Recent page shows the list in this order, newest first.
  EmojiViewController::_setRecentEmojis({QStringLiteral("🎉"), QStringLiteral("👍")});
  const auto picker = Shown();
  EXPECT_EQ(picker->category(), QStringLiteral("People"));
  EXPECT_TRUE(picker->segment(1)->isChecked());
  const QStringList people = picker->_emojiTextsWithCategory(QStringLiteral("People"));
  ASSERT_FALSE(people.isEmpty());
  EXPECT_EQ(picker->pageView()->buttons().front()->text(), people.front());

  QTest::mouseClick(picker->segment(0), Qt::LeftButton);
  EXPECT_EQ(picker->category(), QStringLiteral("Recent"));
  EXPECT_TRUE(picker->segment(0)->isChecked());
  EXPECT_FALSE(picker->segment(1)->isChecked());
  const std::vector<QPushButton*>& buttons = picker->pageView()->buttons();
  EXPECT_EQ(buttons.at(0)->text(), QStringLiteral("🎉"));
  EXPECT_EQ(buttons.at(1)->text(), QStringLiteral("👍"));
  // The People page had more emojis than the two recent ones, so the buttons left over have to be
  // hidden.
  EXPECT_FALSE(buttons.at(2)->isVisible());

  // With no segment chosen the picker shows People.
  QButtonGroup* const group = picker->segment(0)->group();
  // An exclusive group won't let its checked button be unchecked, so that is lifted first. The
  // handler is then called directly, with no segment checked.
  group->setExclusive(false);
  picker->segment(0)->setChecked(false);
  picker->_categoryChangedViaSegmentsBar();
  EXPECT_EQ(picker->category(), QStringLiteral("People"));
}

TEST_F(EmojiPickerTest, EveryListedEmojiGoesOutAsAShortCode) {
  const auto picker = Shown();
  // An emoji that came back unchanged would fail this match, since a code has only these ASCII
  // characters between two colons.
  const QRegularExpression shortCode(QStringLiteral("^:[A-Za-z0-9_+-]+:$"));
  const auto formatter = BXCMessageFormatter::defaultFormatter();
  for (const char* category : {"People", "Objects", "Nature", "Places", "Symbols"}) {
    SCOPED_TRACE(category);
    const QStringList emojis = picker->_emojiTextsWithCategory(QString::fromLatin1(category));
    // Keeps an empty or nearly empty category from passing the loop below unnoticed.
    EXPECT_GE(emojis.size(), 40);
    for (const QString& emoji : emojis) {
      const QString code = QString::fromStdString(formatter->unemojify(emoji.toStdString()));
      EXPECT_TRUE(shortCode.match(code).hasMatch())
          << emoji.toStdString() << " -> " << code.toStdString();
    }
  }
}

TEST_F(EmojiPickerTest, TheGridSpreadsItsGapsAndReusesItsButtons) {
  // Eight columns of 35 pixels take 280 of the 300, and a ninth would not fit. Widths too small
  // for one button still give one column, never zero.
  EXPECT_EQ(EmojiViewController::_numberOfColumnsWithFrameSize(QSize(300, 0)), 8);
  EXPECT_EQ(EmojiViewController::_numberOfColumnsWithFrameSize(QSize(20, 0)), 1);
  EXPECT_EQ(EmojiViewController::_numberOfColumnsWithFrameSize(QSize(0, 0)), 1);

  EmojiPageView page;
  // Eight buttons leave 20 of the 300 pixels, or 2.5 for each column, half on either side. The
  // first button therefore spans 1.25 to 36.25, which widens to whole pixels as x 1 and width 36.
  // Index 16 opens the third row, at y 70.
  page.setButtonTexts(Emojis(17), QRect(0, 0, 300, 3 * 35), QSize(35, 35), 8, 3);
  const std::vector<QPushButton*>& buttons = page.buttons();
  ASSERT_EQ(buttons.size(), 17u);
  EXPECT_EQ(buttons.at(0)->geometry(), QRect(1, 0, 36, 35));
  EXPECT_EQ(buttons.at(7)->geometry().x(), 263);  // 1.25 + 37.5 * 7, widened down
  EXPECT_EQ(buttons.at(16)->geometry(), QRect(1, 70, 36, 35));

  // Fewer texts leave all 17 buttons in place and hide those from index 5 on. The page itself is
  // never shown, hence isVisibleTo instead of isVisible.
  page.setButtonTexts(Emojis(5));
  ASSERT_EQ(buttons.size(), 17u);
  EXPECT_FALSE(buttons.at(5)->isVisibleTo(&page));
  EXPECT_TRUE(buttons.at(4)->isVisibleTo(&page));
  // Ten texts bring buttons 5 to 9 back, and they have to show the new texts rather than those of
  // the first call.
  QStringList others = Emojis(12).mid(2);
  page.setButtonTexts(others);
  EXPECT_TRUE(buttons.at(9)->isVisibleTo(&page));
  EXPECT_EQ(buttons.at(9)->text(), others.at(9));
  EXPECT_FALSE(buttons.at(10)->isVisibleTo(&page));

  EmojiPageView narrow;
  narrow.setButtonTexts(Emojis(2), QRect(0, 0, 20, 70), QSize(35, 35), 1, 2);
  EXPECT_EQ(narrow.buttons().at(1)->geometry().y(), 35);
}

// The keyboard starts on the first emoji, walks the grid with the arrows and
// picks with Return or Space; every segment is named.
TEST_F(EmojiPickerTest, TheKeyboardWalksTheGridAndPicks) {
  const auto picker = Shown();
  PickRecorder recorder;
  picker->setDelegate(&recorder);
  QWidget& window = *picker->view()->window();
  window.activateWindow();
  // Key focus needs an active window, so the wait comes before any check of focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  EmojiPageView& page = *picker->pageView();
  ASSERT_TRUE(brixo::test::WaitFor([&] { return page.buttons().front()->hasFocus(); }));
  const int columns = page.columns();
  // The steps below expect Right and Down to lead to different buttons, which takes more than one
  // column.
  ASSERT_GT(columns, 1);
  // Gives the index of the button with focus, or the number of buttons when none has it, which
  // matches no step.
  const auto focused = [&page] {
    const auto& buttons = page.buttons();
    return static_cast<int>(
        std::find_if(buttons.begin(), buttons.end(), [](QPushButton* b) { return b->hasFocus(); }) -
        buttons.begin());
  };
  struct Step {
    Qt::Key key;
    int focused;
  };
  // With 8 columns the focus would go 1, 9, 8, 0. The last two steps press against the top left
  // corner, where the focus stays instead of wrapping.
  const Step steps[] = {{Qt::Key_Right, 1},      {Qt::Key_Down, 1 + columns},
                        {Qt::Key_Left, columns}, {Qt::Key_Up, 0},
                        {Qt::Key_Up, 0},         {Qt::Key_Left, 0}};
  for (const Step& step : steps) {
    QTest::keyClick(QApplication::focusWidget(), step.key);
    EXPECT_EQ(focused(), step.focused) << step.key;
  }
  // From index 0, Right and Return pick button 1, then Left and Space pick button 0.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(recorder.picked,
            (QStringList{page.buttons().at(1)->text(), page.buttons().at(0)->text()}));
  for (int index = 0; index < 6; ++index) {
    EXPECT_FALSE(picker->segment(index)->accessibleName().isEmpty()) << index;
    EXPECT_EQ(picker->segment(index)->toolTip(), picker->segment(index)->accessibleName());
  }
}

}  // namespace
