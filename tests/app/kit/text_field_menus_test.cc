#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <string>

#include "app/kit/ViewController/InWindowSheet.h"
#include "app/kit/Views/BXKTextView.h"
#include "tests/app/support/app_test.h"
#include "tests/app/support/shown_menu.h"

namespace {

using brixo::test::EntryTitle;
using brixo::test::ShownMenu;
using brixo::test::WaitFor;

class CountingTextOwner : public QObject, public BXKTextDelegate {
 public:
  void textDidChange(BXKTextView& /*textView*/) override { ++textChanges; }
  int textChanges = 0;
};

// A window holding each kind of text field, one line and more.
class TextFieldMenusTest : public brixo::test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    auto* const layout = new QVBoxLayout(&window);
    line = new QLineEdit(&window);
    plain = new QPlainTextEdit(&window);
    input = new BXKTextView(&window);
    input->setTextDelegate(&owner);
    for (QWidget* const field : {static_cast<QWidget*>(line), static_cast<QWidget*>(plain),
                                 static_cast<QWidget*>(input)}) {
      layout->addWidget(field);
    }
    // Room below each field for its menu.
    plain->setFixedHeight(80);
    input->setFixedHeight(80);
    layout->addStretch();
    window.resize(400, 500);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  // The field's menu, opened by `open` with the keyboard in the field, once
  // it shows.
  static QMenu* OpenedMenu(QWidget& field, const std::function<void()>& open) {
    field.setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(WaitFor([&field] { return field.hasFocus(); }));
    open();
    QMenu* menu = nullptr;
    EXPECT_TRUE(WaitFor([&menu] { return (menu = ShownMenu()) != nullptr; })) << "no menu";
    return menu;
  }

  static void PressShiftF10(QWidget& field) {
    QTest::keyClick(&field, Qt::Key_F10, Qt::ShiftModifier);
  }

  // Down through `menu` to the entry titled `title`, and Return on it;
  // false when Down never reaches it.
  static bool Choose(QMenu& menu, const char* title) {
    const auto titled = [title](const QAction* entry) {
      return entry && EntryTitle(*entry) == QLatin1String(title);
    };
    for (qsizetype step = 0; step <= menu.actions().size(); ++step) {
      if (titled(menu.activeAction())) {
        QTest::keyClick(&menu, Qt::Key_Return);
        return true;
      }
      QTest::keyClick(&menu, Qt::Key_Down);
    }
    return false;
  }

  QWidget window;
  QLineEdit* line = nullptr;
  QPlainTextEdit* plain = nullptr;
  BXKTextView* input = nullptr;
  CountingTextOwner owner;
};

// Each field's standard menu, asked for by the Menu key, by Shift+F10 and by
// a right click: drawn inside the window, at the caret for the keys and at
// the pointer for the click, on its first entry and holding the keyboard;
// Escape gives the keyboard back to the field.
TEST_F(TextFieldMenusTest, EachFieldsMenuOpensInsideItsWindowAndGivesTheKeyboardBack) {
  line->setText(QStringLiteral("one line"));
  plain->setPlainText(QStringLiteral("two\nlines"));
  input->setPlainText(QStringLiteral("a message"));
  const QPoint click(12, 9);
  const struct {
    const char* how;
    bool keyboard;
    std::function<void(QWidget& field, QWidget& clicked)> open;
  } askings[] = {
      {"Menu key", true,
       [](QWidget& field, QWidget&) {
         // As the platform sends it for the key: at the caret's middle.
         const QPoint caret = field.inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
         QContextMenuEvent asked(QContextMenuEvent::Keyboard, caret, field.mapToGlobal(caret));
         QApplication::sendEvent(&field, &asked);
       }},
      {"Shift+F10", true, [](QWidget& field, QWidget&) { PressShiftF10(field); }},
      {"right click", false,
       [click](QWidget&, QWidget& clicked) {
         QContextMenuEvent asked(QContextMenuEvent::Mouse, click, clicked.mapToGlobal(click));
         QApplication::sendEvent(&clicked, &asked);
       }},
  };
  const struct {
    QWidget* field;
    QWidget* clicked;
  } fields[] = {{line, line}, {plain, plain->viewport()}, {input, input->viewport()}};
  for (const auto& each : fields) {
    for (const auto& asking : askings) {
      SCOPED_TRACE(std::string(each.field->metaObject()->className()) + " by " + asking.how);
      const QPointer<QMenu> menu =
          OpenedMenu(*each.field, [&] { asking.open(*each.field, *each.clicked); });
      ASSERT_FALSE(menu.isNull());
      EXPECT_FALSE(menu->isWindow());
      EXPECT_EQ(menu->window(), &window);
      EXPECT_TRUE(window.rect().contains(menu->geometry()));
      EXPECT_TRUE(menu->hasFocus());
      ASSERT_NE(menu->activeAction(), nullptr);
      EXPECT_TRUE(menu->activeAction()->isEnabled());
      const QRect caret = each.field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
      const QPoint expected = asking.keyboard
                                  ? each.field->mapTo(&window, caret.bottomLeft() + QPoint(0, 1))
                                  : each.clicked->mapTo(&window, click);
      EXPECT_EQ(menu->pos(), expected);
      QTest::keyClick(menu, Qt::Key_Escape);
      EXPECT_TRUE(WaitFor([&] { return menu.isNull() && each.field->hasFocus(); }))
          << "the keyboard is on "
          << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                          : "nothing");
    }
  }
}

// A field on a sheet drawn over the window keeps its menu: drawn above the
// sheet's cover, it takes the keyboard and gives it back to the field.
TEST_F(TextFieldMenusTest, AFieldOnASheetOpensItsMenuOverTheSheet) {
  InWindowSheet sheet(window);
  auto* const field = new QLineEdit(QStringLiteral("on the sheet"), sheet.panel());
  sheet.panel()->resize(200, 60);
  sheet.present(field);
  const QPointer<QMenu> menu = OpenedMenu(*field, [field] { PressShiftF10(*field); });
  ASSERT_FALSE(menu.isNull());
  EXPECT_TRUE(menu->hasFocus());
  QTest::keyClick(menu, Qt::Key_Escape);
  EXPECT_TRUE(WaitFor([&] { return menu.isNull() && field->hasFocus(); }));
}

// The entries act on their field: Select All, Cut and Paste on a one-line
// field, and on the message input, where each edit is the user's (its
// delegate hears it) and Undo takes it back. An entry's underlined letter
// chooses it as Return does.
TEST_F(TextFieldMenusTest, ChosenEntriesActOnTheirFieldAndEditTheInputAsTheUser) {
  line->setText(QStringLiteral("abc"));
  ASSERT_TRUE(Choose(*OpenedMenu(*line, [this] { PressShiftF10(*line); }), "Select All"));
  EXPECT_EQ(line->selectedText(), QStringLiteral("abc"));
  EXPECT_TRUE(line->hasFocus());
  ASSERT_TRUE(Choose(*OpenedMenu(*line, [this] { PressShiftF10(*line); }), "Cut"));
  EXPECT_EQ(line->text(), QString());
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("abc"));
  ASSERT_TRUE(Choose(*OpenedMenu(*line, [this] { PressShiftF10(*line); }), "Paste"));
  EXPECT_EQ(line->text(), QStringLiteral("abc"));

  QApplication::clipboard()->setText(QStringLiteral("pasted"));
  ASSERT_TRUE(Choose(*OpenedMenu(*input, [this] { PressShiftF10(*input); }), "Paste"));
  EXPECT_EQ(input->toPlainText(), QStringLiteral("pasted"));
  EXPECT_EQ(owner.textChanges, 1);
  EXPECT_TRUE(input->hasFocus());
  ASSERT_TRUE(Choose(*OpenedMenu(*input, [this] { PressShiftF10(*input); }), "Select All"));
  EXPECT_EQ(input->textCursor().selectedText(), QStringLiteral("pasted"));
  // "Cu&t" and "&Undo", by their letters.
  QTest::keyClick(OpenedMenu(*input, [this] { PressShiftF10(*input); }), Qt::Key_T);
  ASSERT_TRUE(WaitFor([] { return ShownMenu() == nullptr; }));
  EXPECT_EQ(input->toPlainText(), QString());
  EXPECT_EQ(owner.textChanges, 2);
  QTest::keyClick(OpenedMenu(*input, [this] { PressShiftF10(*input); }), Qt::Key_U);
  ASSERT_TRUE(WaitFor([] { return ShownMenu() == nullptr; }));
  EXPECT_EQ(input->toPlainText(), QStringLiteral("pasted"));
  EXPECT_EQ(owner.textChanges, 3);
  EXPECT_TRUE(input->hasFocus());
}

}  // namespace
