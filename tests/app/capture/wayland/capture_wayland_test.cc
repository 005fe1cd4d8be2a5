#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/capture/ImageButton.h"
#include "app/capture/ScreenshotPortal.h"
#include "app/capture/SnipManager.h"
#include "app/capture/SnipView.h"
#include "app/capture/SnipWindow.h"
#include "app/capture/SnipWindowController.h"
#include "app/capture/ToolContainer.h"
#include "app/chat/ChatViewController.h"
#include "app/files/UploadFileViewController.h"
#include "app/kit/BXKUtils.h"
#include "app/kit/ScreenNotificationCenter.h"
#include "app/kit/ViewController/Storyboard.h"
#include "tests/app/support/app_session_fixture.h"
#include "tests/app/support/capture_driver.h"
#include "tests/app/support/message_capture.h"
#include "tests/app/support/screenshot_portal_service.h"

// These run as clients of a Weston of their own (ctest label wayland), with
// Qt on Wayland: the panels are real full-screen windows of the compositor
// and the pictures come from a desktop portal of the test's own on the
// private session bus.
namespace brixo::test {
namespace {

SnipManager& manager() { return *SnipManager::sharedManager(); }

QRect DesktopFrame() {
  QRect frame;
  for (const QScreen* screen : QGuiApplication::screens()) frame |= screen->geometry();
  return frame;
}

std::vector<SnipWindow*> VisiblePanels() {
  std::vector<SnipWindow*> panels;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* const panel = qobject_cast<SnipWindow*>(widget);
    if (panel != nullptr && panel->isVisible()) panels.push_back(panel);
  }
  return panels;
}

bool Near(QRgb shown, QRgb expected) {
  constexpr int kJpegError = 12;
  return std::abs(qRed(shown) - qRed(expected)) <= kJpegError &&
         std::abs(qGreen(shown) - qGreen(expected)) <= kJpegError &&
         std::abs(qBlue(shown) - qBlue(expected)) <= kJpegError;
}

std::string Describe(QRgb pixel) {
  return QStringLiteral("(%1, %2, %3)")
      .arg(qRed(pixel))
      .arg(qGreen(pixel))
      .arg(qBlue(pixel))
      .toStdString();
}

// The test's portal and the pictures it hands out, in a folder of the test.
class PortalPictures {
 public:
  PortalPictures() : folder_(QString::fromStdString(MakeTempDir("portal"))) {}

  // The file: address of `picture` saved as `name` in `format`.
  QString Save(const QImage& picture, const QString& name, const char* format = "PNG") const {
    EXPECT_TRUE(picture.save(folder_ + QLatin1Char('/') + name, format)) << name.toStdString();
    return Address(name);
  }

  QString Write(const QString& name, const QByteArray& contents) const {
    QFile file(folder_ + QLatin1Char('/') + name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
    return Address(name);
  }

  // The file: address of `name` in the folder, whether or not it is there.
  QString Address(const QString& name) const {
    return QUrl::fromLocalFile(folder_ + QLatin1Char('/') + name).toString();
  }

  // The whole desktop at the screens' pixel density, each pixel telling
  // where it is.
  static QImage Desktop() {
    const double scale = QGuiApplication::primaryScreen()->devicePixelRatio();
    return PositionPicture(DesktopFrame().size() * scale, 40);
  }

 private:
  const QString folder_;
};

TEST(WaylandSessionTest, TheAppIsAWaylandClientWithScreens) {
  EXPECT_TRUE(BXKUtils::isWaylandSession()) << QGuiApplication::platformName().toStdString();
  EXPECT_FALSE(QGuiApplication::screens().isEmpty());
}

// The user's pointer and keyboard over the panels. Where the compositor's
// seat is an X server's (DISPLAY set), xdotool moves that pointer, and the
// compositor hands the input to the panel under it; the headless compositor
// has no seat, and events enter at the panel's window as the platform layer
// hands them to Qt. Real input arrives a while later: callers wait for its
// effect.
class User {
 public:
  static bool HasRealInput() { return qEnvironmentVariableIsSet("DISPLAY"); }

  static void Drag(QWindow* window, const QPoint& from, const QPoint& to) {
    const QPoint middle = (from + to) / 2;
    if (!HasRealInput()) {
      QTest::mousePress(window, Qt::LeftButton, {}, from);
      QTest::mouseMove(window, middle);
      QTest::mouseMove(window, to);
      QTest::mouseRelease(window, Qt::LeftButton, {}, to);
      return;
    }
    Xdotool(MoveTo(window, from));
    // The press lands where the program last saw the pointer.
    WaitFor([&] { return QCursor::pos() == Global(window, from); });
    Xdotool(QStringList{"mousedown", "1"} + MoveTo(window, middle) + MoveTo(window, to) +
            QStringList{"mouseup", "1"});
  }

  static void Click(QWindow* window, const QPoint& at) {
    if (!HasRealInput()) {
      QTest::mouseClick(window, Qt::LeftButton, {}, at);
      return;
    }
    Xdotool(MoveTo(window, at));
    // The press lands where the program last saw the pointer.
    WaitFor([&] { return QCursor::pos() == Global(window, at); });
    Xdotool({"click", "1"});
  }

  static void Hover(QWindow* window, const QPoint& at) {
    if (!HasRealInput()) {
      QTest::mouseMove(window, at);
      return;
    }
    Xdotool(MoveTo(window, at));
  }

  static void PressEscape(QWindow* window) {
    if (!HasRealInput()) {
      QTest::keyClick(window, Qt::Key_Escape);
      return;
    }
    Xdotool({"key", "Escape"});
  }

 private:
  // A full-screen panel's points are its screen's.
  static QPoint Global(const QWindow* window, const QPoint& at) {
    return window->screen()->geometry().topLeft() + at;
  }

  static QStringList MoveTo(const QWindow* window, const QPoint& at) {
    const QPoint global = Global(window, at);
    return {"mousemove", QString::number(global.x()), QString::number(global.y())};
  }

  static void Xdotool(const QStringList& arguments) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(xdotool.waitForStarted());
    WaitFor([&] { return xdotool.state() == QProcess::NotRunning; });
    EXPECT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
  }
};

class CaptureFromThePortalTest : public AppSessionTest {
 protected:
  void SetUp() override {
    AppSessionTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(portal_.registered());
    ASSERT_NE(SignIn(), nullptr);
    FillCaches({{"channels", {{{"_id", "c1"}, {"name", "dev"}}}}});
    chat_ = std::make_unique<ChatViewController>();
    chat_->setStoryboard(&Storyboard::main());
    chat_->view()->resize(700, 560);
    chat_->view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chat_->view()));
    chat_->resetData(BXCChannelTypeChannel, QStringLiteral("c1"));
  }

  void TearDown() override {
    manager().endCapture();
    chat_.reset();
    AppSessionTest::TearDown();
  }

  std::vector<UploadFileViewController*> Sheets() const {
    return app().destinations<UploadFileViewController>(QStringLiteral("chat2uploadfile"));
  }

  // Clicks the tool bar's button `tag` on `panel` where it shows, once the
  // bar has followed the selection (a turn after it).
  static void ClickTool(SnipWindowController& panel, int tag) {
    for (ImageButton* button : panel.snipView()->toolContainer()->findChildren<ImageButton*>()) {
      if (button->tag() != tag) continue;
      const SnipView& view = *panel.snipView();
      const QRectF selection = panel.captureWindowRect().translated(
          -QPointF(panel.window()->windowHandle()->screen()->geometry().topLeft()));
      QPoint at;
      ASSERT_TRUE(WaitFor([&] {
        // The view shows the selection, and the bar hangs under it.
        const QRect bar = view.toolContainer()->geometry();
        at = button->mapTo(panel.window(), button->rect().center());
        return view.drawingRect() == selection && bar.top() > selection.bottom() &&
               bar.top() <= selection.bottom() + 4 && panel.window()->childAt(at) == button;
      }));
      User::Click(panel.window()->windowHandle(), at);
      return;
    }
    ADD_FAILURE() << "no button " << tag;
  }

  ScreenshotPortalService portal_;
  PortalPictures pictures_;
  std::unique_ptr<ChatViewController> chat_;
};

TEST_F(CaptureFromThePortalTest, ASelectedRegionWithARectangleReachesTheUploadSheet) {
  const QImage desktop = PortalPictures::Desktop();
  portal_.answerWith(0, pictures_.Save(desktop, QStringLiteral("desktop.png")));
  QTest::mouseClick(chat_->view()->findChild<QPushButton*>(QStringLiteral("_screenShotButton")),
                    Qt::LeftButton);
  EXPECT_TRUE(manager().isWorking());

  // One full-screen panel per screen once the portal has answered, on its
  // own screen, and no window list to hover over.
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_TRUE(WaitFor([&] {
    const auto& panels = manager().windowControllerArray();
    if (panels.size() != size_t(screens.size())) return false;
    for (const auto& panel : panels) {
      const QWindow* const window = panel->window()->windowHandle();
      if (window == nullptr || !window->isExposed()) return false;
    }
    return true;
  }));
  EXPECT_EQ(portal_.requests(), 1);
  EXPECT_FALSE(portal_.lastOptions().value(QStringLiteral("handle_token")).toString().isEmpty());
  EXPECT_TRUE(manager().arrayRect().empty());
  for (int i = 0; i < screens.size(); ++i) {
    SnipWindow* const panel = manager().windowControllerArray().at(i)->window();
    EXPECT_EQ(panel->windowHandle()->screen(), screens.at(i));
    EXPECT_TRUE(panel->isFullScreen());
  }

  // A region of the last screen, a rectangle inside it, OK: the picture is
  // that screen's part of the desktop.
  SnipWindowController& last = *manager().windowControllerArray().back();
  QWindow* const window = last.window()->windowHandle();
  const QPoint origin = screens.back()->geometry().topLeft();
  User::Drag(window, QPoint(100, 100), QPoint(400, 300));
  ASSERT_TRUE(WaitFor([] { return manager().captureState() == SnipManager::kStateSelected; }));
  EXPECT_EQ(last.captureWindowRect(), QRectF(origin + QPoint(100, 100), QSize(301, 201)));
  ClickTool(last, ToolContainer::kRectTag);
  ASSERT_TRUE(WaitFor([] { return manager().captureState() == SnipManager::kStateAnnotating; }));
  User::Drag(window, QPoint(150, 150), QPoint(250, 220));
  ClickTool(last, ToolContainer::kOKTag);

  ASSERT_TRUE(WaitFor([&] { return Sheets().size() == 1; }));
  EXPECT_FALSE(manager().isWorking());
  const QImage picture = Sheets().front()->filePreviewImage().convertToFormat(QImage::Format_RGB32);
  // The picture keeps the screen's pixels: `scale` of them per point.
  const int scale = qRound(screens.back()->devicePixelRatio());
  ASSERT_EQ(picture.size(), QSize(301, 201) * scale);
  // The picture starts at (100, 100) of the screen; the rectangle from
  // (150, 150) to (250, 220) is red on its edges, the desktop elsewhere.
  const QRgb red = qRgb(255, 0, 0);
  for (const QPoint& edge : {QPoint(100, 50), QPoint(50, 85), QPoint(150, 85), QPoint(100, 120)}) {
    const QRgb shown = picture.pixel(edge * scale);
    EXPECT_TRUE(Near(shown, red)) << edge.x() << ", " << edge.y() << ": " << Describe(shown);
  }
  const QPoint pictureOrigin = origin - DesktopFrame().topLeft() + QPoint(100, 100);
  for (const QPoint& plain : {QPoint(100, 85), QPoint(10, 10), QPoint(290, 190)}) {
    const QRgb shown = picture.pixel(plain * scale);
    const QRgb expected = desktop.pixel((pictureOrigin + plain) * scale);
    EXPECT_TRUE(Near(shown, expected)) << plain.x() << ", " << plain.y() << ": " << Describe(shown)
                                       << " for " << Describe(expected);
  }
  EXPECT_TRUE(WaitFor([] { return VisiblePanels().empty(); }));
}

TEST_F(CaptureFromThePortalTest, HoverMarksTheWholeScreenUnderThePointerAndEscapeEnds) {
  portal_.answerWith(0, pictures_.Save(PortalPictures::Desktop(), QStringLiteral("desktop.png")));
  manager().startCapture();
  const auto& panels = manager().windowControllerArray();
  // Every panel shown: the compositor sends no input to a surface it has
  // not configured yet.
  ASSERT_TRUE(WaitFor([&] {
    return panels.size() == size_t(QGuiApplication::screens().size()) &&
           std::all_of(panels.begin(), panels.end(), [](const auto& panel) {
             return panel->window()->windowHandle()->isExposed();
           });
  }));
  // No window list: the screen under the pointer is the offer, and moving
  // to another screen takes the offer along.
  for (const auto& hovered : panels) {
    User::Hover(hovered->window()->windowHandle(), QPoint(50, 60));
    ASSERT_TRUE(WaitFor([&] {
      for (const auto& panel : panels) {
        const bool marked = !panel->snipView()->image().isNull();
        if (marked != (panel == hovered)) return false;
      }
      return true;
    }));
    EXPECT_EQ(hovered->snipView()->drawingRect(), QRectF(QPointF(0, 0), hovered->window()->size()));
  }
  User::PressEscape(panels.front()->window()->windowHandle());
  ASSERT_TRUE(WaitFor([] { return !manager().isWorking(); }));
  EXPECT_TRUE(WaitFor([] { return VisiblePanels().empty(); }));
  EXPECT_TRUE(Sheets().empty());
}

// What the portal does with a request; no portal at all without `set`.
struct BadAnswer {
  const char* name;
  std::function<void(ScreenshotPortalService&, const PortalPictures&)> set;
  // The portal leaves the bus once it has the request.
  bool portalQuits = false;
  // What the log says of the refused answer.
  const char* reason = nullptr;
  // What the user is told: only a capture that cannot start is news to them.
  QStringList alerts = {};
};

class BadPortalAnswerTest : public AppTest {
 protected:
  void TearDown() override {
    manager().endCapture();
    ScreenshotPortal::setAnswerTimeout(ScreenshotPortal::kAnswerTimeout);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppTest::TearDown();
  }
};

TEST_F(BadPortalAnswerTest, EndsTheCaptureWithNoPictureAndNoPanel) {
  const QSize desktop = PortalPictures::Desktop().size();
  const std::vector<BadAnswer> answers = {
      {"absent", nullptr, false, nullptr, {qtTrId("S_NO_SCREENSHOT_PORTAL_ALERT")}},
      {"cancelled", [](auto& portal, const auto&) { portal.answerWith(1); }},
      {"failed", [](auto& portal, const auto&) { portal.answerWith(2); }},
      {"success without a picture", [](auto& portal, const auto&) { portal.answerWith(0); }},
      {"a missing file",
       [](auto& portal, const auto& pictures) {
         portal.answerWith(0, pictures.Address(QStringLiteral("gone.png")));
       },
       false, "cannot be read"},
      {"a text file",
       [](auto& portal, const auto& pictures) {
         portal.answerWith(0, pictures.Write(QStringLiteral("notes.png"), "no picture here"));
       },
       false, "cannot be read"},
      {"a JPEG",
       [desktop](auto& portal, const auto& pictures) {
         portal.answerWith(
             0, pictures.Save(PositionPicture(desktop, 9), QStringLiteral("desktop.jpg"), "JPG"));
       },
       false, "cannot be read"},
      {"a picture smaller than the screens",
       [desktop](auto& portal, const auto& pictures) {
         portal.answerWith(0, pictures.Save(PositionPicture(desktop - QSize(1, 0), 9),
                                            QStringLiteral("small.png")));
       },
       false, "smaller than the screens"},
      {"an http address",
       [](auto& portal, const auto&) {
         portal.answerWith(0, QStringLiteral("http://127.0.0.1:9/desktop.png"));
       },
       false, "is no local file"},
      // The host names the picture's top folder: read as a path, the
      // address would find the picture.
      {"a file on another host",
       [](auto& portal, const auto& pictures) {
         QUrl uri(pictures.Save(PortalPictures::Desktop(), QStringLiteral("far.png")));
         const QString path = uri.path();
         const qsizetype top = path.indexOf(QLatin1Char('/'), 1);
         uri.setHost(path.mid(1, top - 1));
         uri.setPath(path.mid(top));
         portal.answerWith(0, uri.toString());
       },
       false, "is no local file"},
      {"the portal quits before it answers",
       [](auto& portal, const auto&) { portal.holdAnswers(); }, true},
  };
  const PortalPictures pictures;
  for (const BadAnswer& answer : answers) {
    SCOPED_TRACE(answer.name);
    std::optional<ScreenshotPortalService> portal;
    if (answer.set) {
      portal.emplace();
      ASSERT_TRUE(portal->registered());
      answer.set(*portal, pictures);
    }
    std::vector<QVariantMap> ends;
    const ScreenNotificationCenter::Token token =
        ScreenNotificationCenter::defaultCenter().addObserver(
            kNotifyCaptureEnd,
            [&ends](const Notification& notification) { ends.push_back(notification.userInfo); });
    const MessageCapture log;
    const qsizetype alertsBefore = app().alerts().size();
    manager().startCapture();
    if (answer.portalQuits) {
      ASSERT_TRUE(WaitFor([&] { return portal->requests() == 1; }));
      EXPECT_TRUE(manager().isWorking());
      portal.reset();
    }
    ASSERT_TRUE(WaitFor([] { return !manager().isWorking(); }));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends.front().isEmpty());
    EXPECT_TRUE(manager().windowControllerArray().empty());
    EXPECT_TRUE(VisiblePanels().empty());
    if (answer.reason != nullptr) {
      EXPECT_FALSE(log.messages().filter(QLatin1String(answer.reason)).isEmpty())
          << log.messages().join('\n').toStdString();
    }
    DrainEvents();
    EXPECT_EQ(app().alerts().mid(alertsBefore), answer.alerts);
  }
}

// The token that names the last request the portal took.
QString LastRequestToken(const ScreenshotPortalService& portal) {
  return portal.lastOptions().value(QStringLiteral("handle_token")).toString();
}

// A portal that takes the request and never answers: the capture gives up,
// tells the user, closes the request (and the question the portal may show
// with it), and the next press asks again.
TEST_F(BadPortalAnswerTest, APortalThatNeverAnswersEndsTheCaptureAndTellsTheUser) {
  ScreenshotPortal::setAnswerTimeout(std::chrono::milliseconds(300));
  ScreenshotPortalService portal;
  ASSERT_TRUE(portal.registered());
  portal.holdAnswers();
  int ends = 0;
  const ScreenNotificationCenter::Token token =
      ScreenNotificationCenter::defaultCenter().addObserver(
          kNotifyCaptureEnd, [&ends](const Notification&) { ++ends; });
  manager().startCapture();
  ASSERT_TRUE(WaitFor([&] { return portal.requests() == 1; }));
  ASSERT_TRUE(WaitFor([] { return !manager().isWorking(); }));
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(VisiblePanels().empty());
  ASSERT_TRUE(WaitFor([this] { return !app().alerts().isEmpty(); }));
  EXPECT_EQ(app().alerts(), QStringList{qtTrId("S_CAPTURE_NO_ANSWER")});
  ASSERT_TRUE(WaitFor([&] { return portal.closedRequests().size() == 1; }));
  const QString timedOut = LastRequestToken(portal);
  EXPECT_TRUE(portal.closedRequests().front().endsWith(QLatin1Char('/') + timedOut))
      << portal.closedRequests().front().toStdString();

  manager().startCapture();
  ASSERT_TRUE(WaitFor([&] { return portal.requests() == 2; })) << "a later press asks again";
  // The capture's source goes away before this request times out: it goes too.
  manager().endCapture();
  manager().setScreenSource(nullptr);
  ASSERT_TRUE(WaitFor([&] { return portal.closedRequests().size() == 2; }));
  EXPECT_TRUE(portal.closedRequests().back().endsWith(QLatin1Char('/') + LastRequestToken(portal)));
  EXPECT_NE(LastRequestToken(portal), timedOut);
  DrainEvents();
  EXPECT_EQ(portal.closedRequests().size(), 2) << "each request is closed once";
}

}  // namespace
}  // namespace brixo::test
