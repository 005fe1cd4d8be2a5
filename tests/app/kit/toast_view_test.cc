/*
 * Checks the toast widget on three levels: its frame arithmetic as a plain function, the place and
 * look of a toast shown without animation, and the life of toasts that hide and delete themselves.
 * The fixture's host window becomes the parent of the toasts shown in it. Tests of self-deleting
 * toasts watch them through a QPointer, which turns null on deletion, and run the event loop
 * through WaitFor so that delays and fades can proceed. The length of a fade is a setting of the
 * whole process, so a test that needs its own sets it through a scoped guard.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <memory>
#include <vector>

#include "app/kit/Animation.h"
#include "app/kit/Constants.h"
#include "app/kit/Views/BXKLabel.h"
#include "app/kit/Views/BXKToastView.h"
#include "tests/app/support/app_test.h"
#include "tests/app/support/widget_pixels.h"

namespace {

using brixo::test::DrainEvents;
using brixo::test::InkBounds;
using brixo::test::kAppWait;
using brixo::test::RenderOwnPixels;
using brixo::test::WaitFor;
using Position = BXKToastViewPosition;

constexpr double kShortDelaySeconds = 0.02;

// Fades take `milliseconds` for the length of a test.
class FadeDuration {
 public:
  // The old duration is saved in the initialiser, before the body overwrites it, so the destructor
  // can put it back even when an ASSERT leaves the test early.
  explicit FadeDuration(int milliseconds) : previous_(Animation::defaultDurationMs()) {
    Animation::setDefaultDurationMs(milliseconds);
  }
  ~FadeDuration() { Animation::setDefaultDurationMs(previous_); }
  FadeDuration(const FadeDuration&) = delete;
  FadeDuration& operator=(const FadeDuration&) = delete;

 private:
  int previous_;
};

class ToastViewTest : public testing::Test {
 protected:
  void SetUp() override {
    host_.resize(500, 400);
    host_.show();
    // A child widget counts as visible only while its ancestors are shown, so the host has to be
    // on screen before a test reads a toast's visibility.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_));
  }

  // Gone: hidden at once, and deleted once the loop turns.
  static bool Removed(const QPointer<BXKToastView>& toast) {
    return toast.isNull() || !toast->isVisible();
  }

  QWidget host_;
};

TEST(ToastFrameTest, CentredAcrossWithYCountedFromTheBottom) {
  struct Case {
    QSizeF host;
    Position position;
    QRectF frame;
  };
  // In a 500 x 400 host x is (500 - 300) / 2 = 100, the top frame starts at 400 - 35 = 365 and the
  // centred one at 365 / 2 = 182.5. A narrower host gives a negative x, (250 - 300) / 2 = -25, and
  // an empty host follows the same sums.
  const std::vector<Case> cases = {
      {{500, 400}, Position::top, {100, 365, 300, 35}},
      {{500, 400}, Position::center, {100, 182.5, 300, 35}},
      {{500, 400}, Position::bottom, {100, 0, 300, 35}},
      {{250, 400}, Position::top, {-25, 365, 300, 35}},
      {{0, 0}, Position::top, {-150, -35, 300, 35}},
      {{0, 0}, Position::center, {-150, -17.5, 300, 35}},
      {{0, 0}, Position::bottom, {-150, 0, 300, 35}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BXKToastView::toastFrameCocoa(c.host, c.position), c.frame)
        << c.host.width() << "x" << c.host.height() << " at " << static_cast<int>(c.position);
  }
}

TEST_F(ToastViewTest, StandsWhereItsPositionSaysAndStaysThereOnResize) {
  struct Case {
    Position position;
    QPoint at;
    QPoint afterResize;  // in a 250 x 600 host
  };
  // Widget coordinates count from the top, so the bottom toast stands at 400 - 35 = 365, and the
  // centre's 182.5 is rounded to 183. In the 600 high host these become 565 and 282.5, rounded to
  // 283.
  const std::vector<Case> cases = {
      {Position::top, {100, 0}, {-25, 0}},
      {Position::center, {100, 183}, {-25, 283}},
      {Position::bottom, {100, 365}, {-25, 565}},
  };
  for (const Case& c : cases) {
    host_.resize(500, 400);
    // The host becomes the parent of this stack object. It is destroyed at the end of the round,
    // before the host, and leaves the host's children then, so it is not deleted twice.
    BXKToastView toast;
    toast.showInView(host_, c.position, false);
    EXPECT_EQ(toast.parentWidget(), &host_);
    EXPECT_EQ(toast.geometry(), QRect(c.at, QSize(300, 35))) << static_cast<int>(c.position);
    host_.resize(250, 600);
    EXPECT_EQ(toast.pos(), c.afterResize) << static_cast<int>(c.position);
  }
}

TEST_F(ToastViewTest, NewToastIsInvisibleAndPaintsTheAccentUntilGivenAColour) {
  BXKToastView toast(QStringLiteral("Calling"));
  EXPECT_EQ(toast.size(), QSize(300, 35));
  EXPECT_EQ(toast.opacity(), 0);
  // The getter reports transparent until a colour is set, although the accent is what gets painted
  // below.
  EXPECT_EQ(toast.backgroundColor(), QColor(Qt::transparent));
  EXPECT_EQ(toast.messageTextColor(), QColor(Qt::white));

  const auto* const label = toast.findChild<BXKLabel*>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->geometry(), toast.rect());
  EXPECT_EQ(label->text(), QStringLiteral("Calling"));
  EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_EQ(label->font().pixelSize(), 14);
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white));

  toast.showInView(host_, Position::top, false);
  EXPECT_EQ(toast.opacity(), 1);
  QImage shot = RenderOwnPixels(toast);
  // Near the left edge at half height, clear of the rounded corners and of the centred text, so
  // the pixel shows bare background.
  EXPECT_EQ(shot.pixel(3, 17), accentColor().rgb());
  EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 0) << "rounded corner";
  // Smoothed glyph edges blend into the background, so only fully white pixels count. A low
  // threshold proves that there is text without depending on the font.
  int white = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) white += shot.pixel(x, y) == qRgb(255, 255, 255);
  }
  EXPECT_GT(white, 10) << "the text is white";

  toast.setBackgroundColor(Qt::red);
  EXPECT_EQ(toast.backgroundColor(), QColor(Qt::red));
  shot = RenderOwnPixels(toast);
  EXPECT_EQ(shot.pixel(3, 17), qRgb(255, 0, 0));
}

TEST_F(ToastViewTest, TextAndColourChangesShowAtOnce) {
  BXKToastView toast;
  toast.showInView(host_, Position::center, false);
  // Looked up once, so the checks below also require later changes to reach this same label.
  const auto* const label = toast.findChild<BXKLabel*>();
  ASSERT_NE(label, nullptr);
  const QString longText = QString(QStringLiteral("a long message ")).repeated(30);
  for (const QString& text : {QStringLiteral("Call failed"), longText, QString()}) {
    toast.setMessageText(text);
    EXPECT_EQ(toast.messageText(), text);
    EXPECT_EQ(label->text(), text);
    EXPECT_EQ(toast.size(), QSize(300, 35)) << "a long text changes no size";
  }
  toast.setMessageTextColor(Qt::yellow);
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::yellow));
}

TEST_F(ToastViewTest, ShowToastAlwaysFadesInAndHidesAfterTheDelayAsAsked) {
  // With fades this long, only a hide without fading is over quickly.
  const FadeDuration slow(60000);
  struct Case {
    bool animated;
    bool goneSoon;
  };
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    // The QPointer owns nothing. In the fading round the toast outlives the loop and is deleted
    // with host_, its parent.
    const QPointer<BXKToastView> toast = BXKToastView::showToast(
        QStringLiteral("Done"), host_, Position::top, c.animated, kShortDelaySeconds);
    ASSERT_FALSE(toast.isNull());
    EXPECT_EQ(toast->parentWidget(), &host_);
    EXPECT_TRUE(toast->isVisible());
    EXPECT_LT(toast->opacity(), 1) << "fading in, whatever the flag";
    EXPECT_EQ(toast->messageText(), QStringLiteral("Done"));
    EXPECT_EQ(toast->pos(), QPoint(100, 0));

    // The hide without fading may take long on a busy machine; the one that
    // fades cannot be over within a minute.
    const bool gone = WaitFor([&toast] { return toast.isNull(); },
                              c.goneSoon ? kAppWait : std::chrono::milliseconds(300));
    EXPECT_EQ(gone, c.goneSoon) << c.animated;
    if (!gone) {
      EXPECT_TRUE(toast->isVisible()) << "still fading out";
    }
  }
}

TEST_F(ToastViewTest, AnEarlyHideLeavesTheDelayedOneNothingToDo) {
  const QPointer<BXKToastView> first = BXKToastView::showToast(
      QStringLiteral("one"), host_, Position::top, true, kShortDelaySeconds);
  const QPointer<BXKToastView> second = BXKToastView::showToast(
      QStringLiteral("two"), host_, Position::bottom, true, kShortDelaySeconds * 2);
  ASSERT_FALSE(first.isNull());
  first->hideWithAnimated(false);
  EXPECT_TRUE(Removed(first)) << "at once";
  ASSERT_FALSE(first.isNull()) << "deleted only when the loop turns";
  first->hideWithAnimated(false);
  first->hideWithAnimated(true);
  EXPECT_TRUE(Removed(first)) << "a second hide changes nothing";
  EXPECT_TRUE(second->isVisible()) << "each toast hides on its own";

  // The second toast's delay is 40 ms, twice the first's, so waiting for it lets the first toast's
  // leftover delay run out as well, after that toast is gone.
  ASSERT_TRUE(WaitFor([&] { return first.isNull() && second.isNull(); }));
  DrainEvents();
}

TEST_F(ToastViewTest, DelaysOutOfRangeHideAtOnceOrNotForAVeryLongTime) {
  // NaN compares false with everything, so a plain test for a negative delay would not catch it.
  for (const double delay : {-1.0, 0.0, std::nan("")}) {
    const QPointer<BXKToastView> toast =
        BXKToastView::showToast(QStringLiteral("x"), host_, Position::center, false, delay);
    EXPECT_TRUE(WaitFor([&toast] { return toast.isNull(); })) << delay;
  }
  // Far more seconds than an integer count of milliseconds can hold. The toast must outlast the
  // queued events, so the value may not wrap round to a short delay.
  const QPointer<BXKToastView> toast =
      BXKToastView::showToast(QStringLiteral("x"), host_, Position::center, false, 1e300);
  DrainEvents();
  EXPECT_FALSE(toast.isNull());
}

TEST_F(ToastViewTest, FadesTakeTheDefaultDuration) {
  const FadeDuration fade(80);
  // Released at once, because the toast deletes itself after hiding; a remaining owner would
  // delete it a second time.
  BXKToastView* const toast = std::make_unique<BXKToastView>(QStringLiteral("fade")).release();
  const QPointer<BXKToastView> watched(toast);
  toast->showInView(host_, Position::center, true);
  EXPECT_LT(toast->opacity(), 1) << "not there at once";
  ASSERT_TRUE(WaitFor([toast] { return toast->opacity() == 1; }));

  toast->hideWithAnimated(true);
  EXPECT_TRUE(toast->isVisible()) << "still there while it fades";
  ASSERT_TRUE(WaitFor([&watched] { return watched.isNull(); }));
}

}  // namespace
