#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/kit/AlertPresenter.h"
#include "app/kit/WindowManagerCheck.h"
#include "app/shell/SignInScreen.h"
#include "cocoa/Authorization/BXCAuth.h"
#include "cocoa/Utils/BXCUtils.h"
#include "tests/app/support/app_test.h"
#include "tests/app/support/drawn_title.h"
#include "tests/app/support/widget_pixels.h"

namespace brixo::test {
namespace {

// Watches for the next alert: once its text shows on the screen, or at the
// deadline, it closes the alert.
class AlertWatch {
 public:
  AlertWatch() : deadline_(kAppWait) {
    QObject::connect(&poll_, &QTimer::timeout, [this] { look(); });
    poll_.start(20);
  }

  bool textShown() const { return textShown_; }
  // Empty once its title shows.
  const std::string& titleProblem() const { return titleProblem_; }
  QString text() const { return text_; }

 private:
  void look() {
    auto* const box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    auto* const label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    text_ = label ? label->text() : QString();
    textShown_ = label && ShowsOwnInk(ShownPixels(*box), *label);
    titleProblem_ = TitleShownProblem(*box);
    if ((textShown_ && titleProblem_.empty()) || deadline_.hasExpired()) {
      poll_.stop();
      box->reject();
    }
  }

  QTimer poll_;
  QDeadlineTimer deadline_;
  bool textShown_ = false;
  std::string titleProblem_ = "never seen";
  QString text_;
};

struct AlertCase {
  const char* name;
  std::function<void()> open;
  QString text;
};

class AlertsX11Test : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The alerts open for real: nothing answers them in the user's place.
    AlertPresenter::setRecorder({});
    AlertPresenter::setChooser({});
  }
};

// Without a window manager nothing else paints or frames the alert: it paints
// its own text and title, over a window of the app or over nothing.
TEST_F(AlertsX11Test, EveryAlertPaintsItsText) {
  // A cache that cannot be read fails the sign-in with no code of the service.
  const BXCError unreadableCache = BXCErrorFromUnknownCode(0);
  const AlertCase cases[] = {
      {"a cache that cannot be read",
       [&] { alertSignInFailure(BXCAuthErrorInitDataFailed, unreadableCache); },
       QString::fromStdString(unreadableCache.localizedDescription)},
      {"a wrong password", [] { alertSignInFailure(BXCAuthErrorWrongPassword, BXCError{}); },
       qtTrId("S_USERNAME_PASSWORD_8000")},
      {"a question",
       [] {
         AlertPresenter::confirm(qtTrId("S_LEAVE_CHANNEL_ALERT"), qtTrId("S_BUTTON_TITLE_COMFIRM"),
                                 qtTrId("S_BUTTON_TITLE_CANCEL"));
       },
       qtTrId("S_LEAVE_CHANNEL_ALERT")},
  };
  for (const bool overAWindow : {true, false}) {
    std::unique_ptr<QWidget> window;
    if (overAWindow) {
      window = std::make_unique<QWidget>();
      window->resize(480, 400);
      window->show();
      window->activateWindow();
      ASSERT_TRUE(WaitFor([&] { return window->isActiveWindow(); }));
    }
    for (const AlertCase& alert : cases) {
      const AlertWatch watch;
      alert.open();
      EXPECT_EQ(watch.text(), alert.text) << alert.name;
      EXPECT_TRUE(watch.textShown()) << alert.name << (overAWindow ? " over a window" : "");
      EXPECT_EQ(watch.titleProblem(), "") << alert.name;
    }
  }
}

// A question about something on the screen opens just below it, or above
// it near the screen's foot: its whole frame, a window manager's title bar
// too, leaves what it asks about in sight.
TEST_F(AlertsX11Test, AQuestionsFrameLeavesWhatItAsksAboutInSight) {
  QWidget window;
  window.resize(480, 400);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(WaitFor([&] { return window.isActiveWindow(); }));
  // The question takes its frame from its window's, as a main window long
  // framed gives it; a busy machine can activate a window before its frame
  // is known.
  if (!bxk::noWindowManager()) {
    ASSERT_TRUE(WaitFor([&] { return window.frameGeometry() != window.geometry(); }));
  }
  const QRect screen = window.screen()->availableGeometry();
  const QSize link(160, 18);
  for (const QRect& near : {QRect(screen.topLeft() + QPoint(100, 100), link),
                            QRect(screen.bottomLeft() + QPoint(100, -60), link)}) {
    SCOPED_TRACE(near.y());
    QRect frame;
    bool clear = false;
    int lineHeight = 0;
    QTimer::singleShot(0, [&] {
      QPointer<QMessageBox> box;
      ASSERT_TRUE(WaitFor([&] {
        box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return box && box->isVisible();
      }));
      // A window manager frames the box once it is mapped.
      if (!bxk::noWindowManager()) {
        EXPECT_TRUE(WaitFor([&] { return box && box->frameGeometry() != box->geometry(); }));
      }
      clear = WaitFor([&] { return box && !box->frameGeometry().intersects(near); });
      if (!box) return;
      frame = box->frameGeometry();
      lineHeight = box->fontMetrics().height();
      box->reject();
    });
    AlertPresenter::confirm(qtTrId("S_LEAVE_CHANNEL_ALERT"), qtTrId("S_BUTTON_TITLE_COMFIRM"),
                            qtTrId("S_BUTTON_TITLE_CANCEL"), AlertPresenter::DefaultButton::Cancel,
                            QString(), near);
    ASSERT_FALSE(frame.isNull()) << "nothing asked";
    EXPECT_TRUE(clear) << "a frame at " << frame.y() << "+" << frame.height() << " hides "
                       << near.y() << "+" << near.height();
    EXPECT_TRUE(screen.contains(frame)) << "the question is not inside the screen";
    const int gap =
        std::min(std::abs(frame.top() - near.bottom()), std::abs(near.top() - frame.bottom()));
    EXPECT_LE(gap, lineHeight * 2) << "the question is far from what it asks about";
  }
}

}  // namespace
}  // namespace brixo::test
