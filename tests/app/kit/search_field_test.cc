/*
 * Checks a search field that wraps a line edit: its drawing, its unused placeholder label, and
 * where its edits are reported. Real key clicks go to the inner field, and each edit ends up
 * either in a delegate or in log lines containing "------". Setting the text from code takes
 * neither path. Drawing is judged by rendering the widget to an image and looking at its pixels.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QObject>
#include <QTest>
#include <memory>

#include "app/kit/Views/BXKLabel.h"
#include "app/kit/Views/BXKSearchField.h"
#include "tests/app/support/message_capture.h"
#include "tests/app/support/widget_pixels.h"

namespace {

using brixo::test::InkBounds;
using brixo::test::MessageCapture;
using brixo::test::RenderOwnPixels;

// Stands in for the field's delegate and keeps the text after each reported edit, so a test can
// compare the whole sequence.
class Owner : public QObject, public BXKSearchFieldDelegate {
 public:
  QStringList seen;

  void controlTextDidChange(QLineEdit& field) override { seen.append(field.text()); }
};

// The field in a window of its own next to a second input, so that it can
// take and lose the focus.
class SearchFieldTest : public testing::Test {
 protected:
  void SetUp() override {
    window_.resize(300, 80);
    field_ = new BXKSearchField(&window_);
    field_->setGeometry(10, 10, 200, 24);
    other_ = new QLineEdit(&window_);
    other_->setGeometry(10, 40, 200, 24);
    window_.show();
    // Keyboard focus needs an active window; an exposed one would not be enough for the focus
    // changes below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }

  QLineEdit& textField() { return field_->searchTextField(); }

  // Types at the cursor without clearing the field, so text from earlier calls stays in front.
  void typeIntoField(const QString& text) {
    textField().setFocus();
    QTest::keyClicks(&textField(), text);
  }

  // Keeps only the field's own lines, so that unrelated messages caught meanwhile do not disturb
  // the comparisons.
  QStringList logged(const MessageCapture& capture) const {
    return capture.messages().filter(QStringLiteral("------"));
  }

  QWidget window_;
  // Both are children of window_, which deletes them; the raw pointers own nothing.
  BXKSearchField* field_ = nullptr;
  QLineEdit* other_ = nullptr;
};

TEST_F(SearchFieldTest, LooksLikeARoundedBoxWithAFramelessFieldBelowItsTop) {
  EXPECT_EQ(textField().placeholderText(), QStringLiteral("   搜索"));
  EXPECT_TRUE(field_->stringValue().isEmpty());
  // The inner field has the full height of 24 but starts 5 down, so it reaches 5 past the foot of
  // the box. That is why the descenders are checked below.
  EXPECT_EQ(textField().geometry(), QRect(0, 5, 200, 24));
  EXPECT_FALSE(textField().hasFrame());
  EXPECT_EQ(textField().font().pixelSize(), 14);
  EXPECT_EQ(textField().palette().color(QPalette::Text), QColor(0xB3, 0xBF, 0xD1));

  // Descenders included, the text stays inside the box.
  field_->setStringValue(QStringLiteral("Wgjy"));
  const QImage typed = RenderOwnPixels(*field_);
  // Ends as the last row holding a pixel that is neither the ground colour nor transparent; -1
  // would mean no ink and fails the first check.
  int lowest = -1;
  for (int y = 0; y < typed.height(); ++y) {
    for (int x = 4; x < 60; ++x) {
      if (typed.pixel(x, y) != qRgb(0xDD, 0xE2, 0xEA) && qAlpha(typed.pixel(x, y)) != 0) {
        lowest = y;
      }
    }
  }
  EXPECT_GT(lowest, 12);
  EXPECT_LT(lowest, 23) << "clear of the foot";
  // The placeholder is drawn only in an empty field, and the pixel count at the end needs it.
  field_->setStringValue(QString());

  field_->resize(160, 30);
  EXPECT_EQ(textField().geometry(), QRect(0, 5, 160, 30)) << "the field follows the size";

  const QImage shot = RenderOwnPixels(*field_);
  EXPECT_EQ(shot.pixel(150, 3), qRgb(0xDD, 0xE2, 0xEA)) << "the field's own ground is clear";
  EXPECT_EQ(shot.pixel(80, 15), qRgb(0xDD, 0xE2, 0xEA));
  EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 0) << "rounded corner";
  EXPECT_EQ(qAlpha(shot.pixel(159, 29)), 0) << "rounded corner";
  int drawn = 0;
  // Rows 8 to 25 and columns 4 to 59 keep clear of the rounded corners, so a differing pixel here
  // belongs to the text.
  for (int y = 8; y < 26; ++y) {
    for (int x = 4; x < 60; ++x) drawn += shot.pixel(x, y) != qRgb(0xDD, 0xE2, 0xEA) ? 1 : 0;
  }
  EXPECT_GT(drawn, 20) << "the placeholder is drawn";
}

TEST_F(SearchFieldTest, PlaceHoldLabelIsMadeButNeverShown) {
  const BXKLabel& label = field_->placeHoldLabel();
  EXPECT_EQ(label.text(), QStringLiteral("搜索"));
  EXPECT_EQ(label.geometry().topLeft(), QPoint(20, -3));
  const MessageCapture quiet;
  typeIntoField(QStringLiteral("a"));
  QTest::keyClick(&textField(), Qt::Key_Backspace);
  // With no parent the label is outside the window, so showing the window cannot show it either.
  EXPECT_EQ(label.parentWidget(), nullptr);
  EXPECT_FALSE(label.isVisible());
}

TEST_F(SearchFieldTest, UntilAnOwnerTakesOverEditsAreOnlyLogged) {
  const MessageCapture capture;
  field_->setStringValue(QStringLiteral("x"));
  EXPECT_EQ(field_->stringValue(), QStringLiteral("x"));
  EXPECT_TRUE(logged(capture).isEmpty()) << "setting the text is no edit";

  typeIntoField(QStringLiteral("ab"));
  // Moving the focus away ends the session, so the typing that follows logs a second
  // "------begin".
  other_->setFocus();
  typeIntoField(QStringLiteral("c"));
  EXPECT_EQ(logged(capture), QStringList({"------begin", "------changed:xa", "------changed:xab",
                                          "------begin", "------changed:xabc"}))
      << "each stay of the focus begins one editing session";
}

TEST_F(SearchFieldTest, TheOwnerHearsEachEditAndNothingIsLogged) {
  Owner owner;
  field_->setDelegate(&owner);
  const MessageCapture capture;
  field_->setStringValue(QStringLiteral("x"));
  field_->setStringValue(QString());
  EXPECT_TRUE(owner.seen.isEmpty());

  typeIntoField(QStringLiteral("ab"));
  QTest::keyClick(&textField(), Qt::Key_Backspace);
  // The deletion counts as an edit too, while the two setStringValue calls above left no entry.
  EXPECT_EQ(owner.seen, QStringList({"a", "ab", "a"}));
  EXPECT_EQ(field_->stringValue(), QStringLiteral("a"));
  EXPECT_TRUE(logged(capture).isEmpty());
}

TEST_F(SearchFieldTest, AGoneOwnerHearsNothingAndTheFieldStaysQuiet) {
  auto owner = std::make_unique<Owner>();
  field_->setDelegate(owner.get());
  // Nobody calls setDelegate again, so the field has to notice by itself that its owner is gone.
  // It does not fall back to logging as it did before it had an owner.
  owner.reset();
  const MessageCapture capture;
  typeIntoField(QStringLiteral("ab"));
  EXPECT_EQ(field_->stringValue(), QStringLiteral("ab"));
  EXPECT_TRUE(logged(capture).isEmpty());
}

TEST_F(SearchFieldTest, LongTextStaysOnOneLineAndScrollsSideways) {
  Owner owner;
  field_->setDelegate(&owner);
  // 40 times 3 characters plus 60 make 180, far too wide for 200 pixels, and the spaces would
  // offer places to wrap.
  const QString longText = QString(QStringLiteral("ii ")).repeated(40) + QString(60, 'W');
  typeIntoField(longText);
  EXPECT_EQ(field_->stringValue(), longText);

  const int lineHeight = textField().fontMetrics().height();
  const QImage atEnd = RenderOwnPixels(textField());
  QTest::keyClick(&textField(), Qt::Key_Home);
  const QImage atStart = RenderOwnPixels(textField());
  EXPECT_NE(atEnd, atStart) << "the field scrolls to show where the cursor is";
  for (const QImage& shot : {atEnd, atStart}) {
    const QRect ink = InkBounds(shot);
    EXPECT_LE(ink.height(), lineHeight);
    // The limit is 200 * 3 / 4 = 150 pixels of ink, which a line broken early would miss.
    EXPECT_GT(ink.width(), textField().width() * 3 / 4) << "clipped, not wrapped";
  }

  // A line break set from code must not make a second line either.
  field_->setStringValue(QStringLiteral("first line\nsecond line"));
  EXPECT_LE(InkBounds(RenderOwnPixels(textField())).height(), lineHeight);
}

}  // namespace
