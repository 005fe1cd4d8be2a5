/*
 * Registers observers under notification names, posts, and checks who was called, in which order
 * and with what. post calls the observers of its name directly and in the order they were added,
 * so the results can be read as soon as it returns. A registration lives as long as the token that
 * addObserver returns, so the tests keep each token in a variable while they need its observer.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "app/kit/Constants.h"
#include "app/kit/ScreenNotificationCenter.h"

namespace {

TEST(ScreenNotificationCenterTest, PostedRowViewReachesTheObserversInOrderBeforePostReturns) {
  // The shared centre, not a local one; the tokens unregister at the end of the test, before the
  // captured locals are gone.
  ScreenNotificationCenter& center = ScreenNotificationCenter::defaultCenter();
  QLabel row(QStringLiteral("general"));
  QStringList heard;
  QWidget* received = nullptr;
  const auto first = center.addObserver(sessionJoinChannelButtonDidClickNotification(),
                                        [&](const Notification& notification) {
                                          heard << QStringLiteral("first");
                                          received = notification.object.value<QWidget*>();
                                        });
  // Registered under a different name, so it must not show up in the list.
  const auto other = center.addObserver(channelDidJoinNotification(),
                                        [&](const Notification&) { heard << "other"; });
  const auto second = center.addObserver(
      sessionJoinChannelButtonDidClickNotification(), [&](const Notification& notification) {
        heard << notification.name + " " +
                     qobject_cast<QLabel*>(notification.object.value<QWidget*>())->text();
        EXPECT_TRUE(notification.userInfo.isEmpty());
      });

  // Wrapped as QWidget*, the type the observers ask for; the second one casts it back to QLabel to
  // read the text.
  center.post(sessionJoinChannelButtonDidClickNotification(), QVariant::fromValue<QWidget*>(&row));

  EXPECT_EQ(received, &row);
  EXPECT_EQ(heard, QStringList({"first",
                                "notification.session_join_channel_button_did_click "
                                "general"}));
}

TEST(ScreenNotificationCenterTest, ObjectAndUserInfoArriveUnchanged) {
  ScreenNotificationCenter center;
  // Holds a copy, so the notification can be examined after post has returned.
  std::optional<Notification> heard;
  const auto token =
      center.addObserver(channelDidCreateNotification(),
                         [&](const Notification& notification) { heard = notification; });
  center.post(channelDidCreateNotification(), QStringLiteral("c42"), {{"k", 7}});
  ASSERT_TRUE(heard.has_value());
  EXPECT_EQ(heard->object.toString(), QStringLiteral("c42"));
  EXPECT_EQ(heard->userInfo.value("k").toInt(), 7);
}

TEST(ScreenNotificationCenterTest, DestroyedTokensGetNoCallEvenInTheMiddleOfAPost) {
  ScreenNotificationCenter center;
  const QString name = dmDidOpenNotification();
  QStringList heard;
  // An optional declared ahead of the observers, so that the first one can destroy the third one's
  // token during the post.
  std::optional<ScreenNotificationCenter::Token> later;
  // Keeps the tokens of observers added during a post; dropped, they would unregister at once.
  std::vector<ScreenNotificationCenter::Token> added;

  auto gone = center.addObserver(name, [&](const Notification&) { heard << "gone"; });
  // Assigning an empty token ends the old registration, so "gone" is never heard.
  gone = ScreenNotificationCenter::Token();
  const auto first = center.addObserver(name, [&](const Notification&) {
    heard << "first";
    later.reset();  // unregisters the third observer before its turn
    added.push_back(center.addObserver(name, [&](const Notification&) { heard << "added"; }));
  });
  later = center.addObserver(name, [&](const Notification&) { heard << "later"; });

  center.post(name);
  EXPECT_EQ(heard, QStringList({"first"})) << "an observer added during a post waits for the next";

  heard.clear();
  center.post(name);
  // The first observer adds another one in this post too, but only the one from the earlier post
  // is called, so "added" appears once.
  EXPECT_EQ(heard, QStringList({"first", "added"}));
}

TEST(ScreenNotificationCenterTest, MovedTokenKeepsItsObserverAndOutlivingTheCenterIsSafe) {
  // Declared outside the block so that it is destroyed after the centre, and must then cope with
  // having nothing to unregister from.
  ScreenNotificationCenter::Token kept;
  int calls = 0;
  {
    ScreenNotificationCenter center;
    auto token =
        center.addObserver(groupDidJoinNotification(), [&](const Notification&) { ++calls; });
    // The registration moves along: the post that follows still reaches the observer, and just
    // once.
    kept = std::move(token);
    center.post(groupDidJoinNotification());
  }
  EXPECT_EQ(calls, 1);
}

}  // namespace
