/*
 * Pins the values behind the app's shared constants: colours, notification names, corner radii,
 * the channel name and web pages. The colour functions return references, so the tests compare
 * addresses as well as values, to tell one shared object from two equal ones. Changing a constant
 * means changing its expected value here too; the client version alone is checked by its form and
 * not its value.
 */
#include "app/kit/Constants.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <functional>
#include <vector>

namespace {

// Holds a pointer to the function rather than a colour, so that the test can call it twice and
// compare the addresses it returns.
struct ColorCase {
  const char* name;
  const QColor& (*color)();
  QRgb rgb;
};

TEST(ConstantsTest, ColoursAreOpaqueAndOneObjectEach) {
  const std::vector<ColorCase> cases = {
      {"sidebarBackgroundColor", sidebarBackgroundColor, 0xECEFF4},
      {"sessionTitleColor", sessionTitleColor, 0x2D3E50},
      {"sessionReadTitleColor", sessionReadTitleColor, 0x90969E},
      {"teamInfoSplitLineColor", teamInfoSplitLineColor, 0xECEFF4},
      {"chatToolbarBackgroundColor", chatToolbarBackgroundColor, 0xFFFFFF},
      {"splitLineColor", splitLineColor, 0xECEFF4},
      {"joinListSplitLineColor", joinListSplitLineColor, 0xEFEFEF},
      {"accentColor", accentColor, 0x51BCB6},
      {"disabledButtonColor", disabledButtonColor, 0xE9EBEC},
      {"fileTitleColor", fileTitleColor, 0x2D3E50},
      {"fileUserNameColor", fileUserNameColor, 0x8D9CAB},
      {"fileDateColor", fileDateColor, 0xBCC6D6},
  };
  for (const ColorCase& c : cases) {
    // rgba() includes the alpha, so the expected value is rebuilt with 255: 0x51BCB6 by itself has
    // 00 in its top byte and would not equal FF51BCB6.
    EXPECT_EQ(c.color().rgba(), qRgba(qRed(c.rgb), qGreen(c.rgb), qBlue(c.rgb), 255)) << c.name;
    EXPECT_EQ(&c.color(), &c.color()) << c.name;
  }
  EXPECT_EQ(chatToolbarBackgroundColor(), QColor(Qt::white));
}

// Comparing addresses asks for one object, while == on QColor compares the colour. The last two
// checks together say that splitLineColor has an object of its own with the sidebar's value.
TEST(ConstantsTest, TeamInfoSplitLineIsTheSidebarObjectAndSplitLineAnEqualOne) {
  EXPECT_EQ(&teamInfoSplitLineColor(), &sidebarBackgroundColor());
  EXPECT_NE(&splitLineColor(), &sidebarBackgroundColor());
  EXPECT_EQ(splitLineColor(), sidebarBackgroundColor());
}

TEST(ConstantsTest, NotificationNamesAreTheThirteenDistinctTexts) {
  const std::vector<std::pair<const QString& (*)(), const char*>> names = {
      {statusItemClickNotification, "notification.statusitem.click"},
      {dockIconDidClickNotification, "notification.dock_icon_did_click"},
      {appDidBecomeActiveNotification, "notification.app_did_become_active"},
      {appDidResignActiveNotification, "notification.app_did_resign_active"},
      {sessionJoinChannelButtonDidClickNotification,
       "notification.session_join_channel_button_did_click"},
      {channelDidCreateNotification, "notification.channel_did_create"},
      {channelDidJoinNotification, "notification.channel_did_join"},
      {sessionJoinGroupButtonDidClickNotification,
       "notification.session_join_group_button_did_click"},
      {groupDidCreateNotification, "notification.group_did_create"},
      {groupDidJoinNotification, "notification.group_did_join"},
      {openDMButtonDidClickNotification, "notification.open_dm_button_did_click"},
      {dmDidOpenNotification, "notification.dm_did_open"},
      {channelInviteButtonDidClickNotification, "notification.channel_invite_button_did_click"},
  };
  // The set drops repeats, so two functions returning the same text would leave fewer than 13
  // entries. A new name needs a row above and a higher count below.
  QSet<QString> seen;
  for (const auto& [name, text] : names) {
    EXPECT_EQ(name(), QString::fromLatin1(text));
    seen.insert(name());
  }
  EXPECT_EQ(seen.size(), 13);
}

TEST(ConstantsTest, ValuesAndWebPagesOnTheServiceDomain) {
  // The new-version check reads the client version as a whole number.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+$")).match(clientVersion()).hasMatch())
      << clientVersion().toStdString();
  EXPECT_EQ(appChannelName(), QStringLiteral("APPSTORE"));
  EXPECT_EQ(largeCornerRadius(), 5.0);
  EXPECT_EQ(smallCornerRadius(), 2.0);
  EXPECT_EQ(mediumCornerRadius(), 3.0);
  EXPECT_EQ(findTeamURL().toString(), QStringLiteral("https://brixo.test/find"));
  EXPECT_EQ(signupURL().toString(), QStringLiteral("https://brixo.test/signup"));
}

TEST(ConstantsTest, FirstUseFromManyThreadsMakesOneObject) {
  // Sized before the threads start, so each thread writes an element of its own without a lock and
  // the vector does not reallocate under them.
  std::vector<const QColor*> seen(8, nullptr);
  std::vector<std::unique_ptr<QThread>> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back(QThread::create([&seen, i] { seen[i] = &fileDateColor(); }));
    threads.back()->start();
  }
  // All threads must have ended before seen is read below, since nothing else orders their writes
  // before that read.
  for (const auto& thread : threads) thread->wait();
  for (const QColor* color : seen) EXPECT_EQ(color, &fileDateColor());
}

}  // namespace
