#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>

#include "app/chat/ChatRows.h"
#include "app/chat/ChatViewController.h"
#include "app/kit/Views/BXKAnnouncementView.h"
#include "tests/app/support/accessibility_bus.h"
#include "tests/app/support/demo_walk_fixture.h"

// What a screen reader is sent while messages arrive: the events of the
// app's process heard by a listener on the accessibility bus, as orca
// registers one, while the app runs on a virtual X server (ctest label xvfb).
namespace brixo::test {
namespace {

constexpr std::chrono::seconds kListenerWait{60};
constexpr int kBurst = 500;
constexpr int kMostEvents = 50;
const QString kNameChange = QStringLiteral("object:property-change:accessible-name");

// tests/app/a11y/x11/atspi_events.py, one line per event heard.
class EventListener {
 public:
  ~EventListener() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished();
  }

  bool start() {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
      while (process_.canReadLine())
        lines_.append(QString::fromUtf8(process_.readLine()).chopped(1));
    });
    process_.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(BRIXO_SOURCE_DIR "/tests/app/a11y/x11/atspi_events.py"),
                    QString::number(QCoreApplication::applicationPid())});
    return process_.waitForStarted() &&
           WaitFor([this] { return lines_.contains(QStringLiteral("listening")); }, kListenerWait);
  }

  const QStringList& lines() const { return lines_; }
  // The index of the line telling that an object was named `name`; -1 if none.
  qsizetype namedAt(const QString& name) const {
    for (qsizetype i = 0; i < lines_.size(); ++i) {
      if (lines_[i].section('\t', 0, 0) == kNameChange && lines_[i].section('\t', 2, 2) == name)
        return i;
    }
    return -1;
  }

 private:
  QProcess process_;
  QStringList lines_;
};

class BurstEventsTest : public DemoWalkTest {
 protected:
  void SetUp() override {
    DemoWalkTest::SetUp();
    if (HasFatalFailure()) return;
    if (!QFile::exists(QStringLiteral("/usr/bin/python3"))) GTEST_SKIP() << "no python3";
    if (!StartAccessibilityBus()) GTEST_SKIP() << "no AT-SPI bus or the app's bridge stays off";
  }

  // Names `marker` `name` and waits until the listener heard it: every event
  // the app sent before is in the listener's lines before that one.
  bool Mark(QWidget& marker, const QString& name) {
    marker.setAccessibleName(name);
    return WaitFor([&] { return listener_.namedAt(name) >= 0; }, kListenerWait);
  }

  // The app's bridge hears of a new listener from the registry a moment
  // later: the marker is named anew until the listener hears one of its
  // names, however late a busy machine brings it.
  bool WaitUntilHeard(QWidget& marker) {
    int attempts = 0;
    const auto heardOne = [&] {
      for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (listener_.namedAt(QStringLiteral("probe %1").arg(attempt)) >= 0) return true;
      }
      return false;
    };
    return WaitFor(
        [&] {
          marker.setAccessibleName(QStringLiteral("probe %1").arg(++attempts));
          return WaitFor(heardOne, std::chrono::milliseconds(500));
        },
        kListenerWait);
  }

  EventListener listener_;
};

// 500 messages arriving in the open conversation are one announcement to a screen
// reader, and the rows in view: making, moving and hiding the rows off
// screen, one for each message, says nothing.
TEST_F(BurstEventsTest, FiveHundredArrivalsInTheOpenConversationSendAtMostFiftyEvents) {
  if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-c"), QStringLiteral("import pyatspi")}) != 0) {
    GTEST_SKIP() << "no pyatspi";
  }
  ASSERT_NE(SignInThroughTheScreens(), nullptr);
  ClickConversation(QStringLiteral("c1"));
  ASSERT_TRUE(WaitFor([&] { return !Chat().rows().rows().empty(); }));
  QWidget& window = *Chat().view()->window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QWidget marker(&window);
  marker.setGeometry(0, 0, 1, 1);
  marker.show();
  ASSERT_TRUE(listener_.start());
  ASSERT_TRUE(WaitUntilHeard(marker)) << listener_.lines().mid(0, 20).join('\n').toStdString();
  DrainEvents();
  ASSERT_TRUE(Mark(marker, QStringLiteral("burst begins")));

  const size_t rowsBefore = Chat().rows().rows().size();
  const int announcementsBefore = Chat().arrivalAnnouncement()->announcements();
  constexpr int kPerDelivery = 50;
  for (int sent = 0; sent < kBurst; sent += kPerDelivery) {
    std::string stanzas;
    for (int i = sent; i < sent + kPerDelivery; ++i) {
      const std::string id = "burst-" + std::to_string(i);
      stanzas += ChannelStanza(id, "c1", "u2", "Burst line " + std::to_string(i));
    }
    Deliver(stanzas);
  }
  ASSERT_TRUE(WaitFor(
      [&] {
        return Chat().rows().rows().size() >= rowsBefore + kBurst &&
               !Chat().rows().hasArrivalsToShow() &&
               Chat().arrivalAnnouncement()->announcements() > announcementsBefore;
      },
      kAppWait * 2));
  const QString announcement =
      Chat().arrivalAnnouncement()->lastAnnouncement().replace('\n', ' ').replace('\t', ' ');
  DrainEvents();
  ASSERT_TRUE(Mark(marker, QStringLiteral("burst ends")));

  const QStringList& lines = listener_.lines();
  const qsizetype from = listener_.namedAt(QStringLiteral("burst begins")) + 1;
  const QStringList during =
      lines.mid(from, listener_.namedAt(QStringLiteral("burst ends")) - from);
  QMap<QString, int> byType;
  for (const QString& line : during) ++byType[line.section('\t', 0, 0)];
  std::string told;
  for (auto it = byType.cbegin(); it != byType.cend(); ++it)
    told += it.key().toStdString() + ": " + std::to_string(it.value()) + "\n";
  // The announcement itself was heard (named or shown): the listener heard the
  // app all along.
  const bool heardAnnouncement =
      std::any_of(during.begin(), during.end(), [&](const QString& line) {
        return line.section('\t', 1, 1) == announcement || line.section('\t', 2, 2) == announcement;
      });
  EXPECT_TRUE(heardAnnouncement) << announcement.toStdString() << "\n" << told;
  EXPECT_LE(during.size(), kMostEvents) << told;
  std::cout << "events of " << kBurst << " arrivals: " << during.size() << "\n" << told;
}

}  // namespace
}  // namespace brixo::test
