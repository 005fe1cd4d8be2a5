/*
 * Checks a user's notification settings: a global type plus a type for each channel, where the
 * lookup falls back from the channel to the global one. It also covers reading the settings from
 * JSON, a second read into a filled object, and writing them out and back.
 */
#include "core/user/preference.h"

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/log_capture.h"

namespace brixo {
namespace {

const char kChannel[] = "57318c4e2b7f4a0012c3d9e1";
const char kFollowingChannel[] = "57318d102b7f4a0012c3d9f3";

TEST(PreferenceTest, DefaultShowsPreviewsWithGlobalTypeTwo) {
  const Preference preference;
  EXPECT_TRUE(preference.show_preview());
  EXPECT_EQ(preference.global_type(), 2);
  EXPECT_EQ(preference.PushNotificationTypeForChannel(kChannel), 2);
}

// With a global type of 3, the channel stored as 0 and the channel not stored at all both give 3,
// while the channel stored as 1 keeps its own.
TEST(PreferenceTest, ChannelTypeZeroOrAbsentFollowsTheGlobalType) {
  Preference preference;
  ASSERT_TRUE(preference.InitWithJsonOrDie(test::ReadFixture("preference.json")));
  EXPECT_EQ(preference.uid(), "5f1c0a7e9b2d4c3e8a6f1b2c3d4e5f60");
  EXPECT_TRUE(preference.show_preview());
  EXPECT_EQ(preference.global_type(), 3);
  EXPECT_EQ(preference.PushNotificationTypeForChannel(kChannel), 1);
  EXPECT_EQ(preference.PushNotificationTypeForChannel(kFollowingChannel), 3);
  EXPECT_EQ(preference.PushNotificationTypeForChannel("absent"), 3);

  preference.SetPushNotificationTypeForChannel(kChannel, Preference::PushNotificationType{2});
  EXPECT_EQ(preference.PushNotificationTypeForChannel(kChannel), 2);
}

TEST(PreferenceTest, ReReadKeepsHeldChannelsAndAddsNewOnes) {
  Preference preference;
  ASSERT_TRUE(preference.InitWithJsonOrDie(test::ReadFixture("preference.json")));
  ASSERT_TRUE(preference.InitWithJsonOrDie(
      R"({"notify_mobile": 1, "channels": [{"_id": "57318c4e2b7f4a0012c3d9e1", "notify_mobile": 3},
                                            {"_id": "new", "notify_mobile": 2}]})"));
  // Absent single values are reset by the second read, unlike the channels.
  EXPECT_EQ(preference.uid(), "");
  EXPECT_FALSE(preference.show_preview());
  // Two channels from the fixture and "new". The first channel arrives again with 3 but keeps the
  // 1 it already held.
  EXPECT_EQ(preference.channel_types().size(), 3u);
  EXPECT_EQ(preference.channel_types().at(kChannel), 1);
  EXPECT_EQ(preference.channel_types().at("new"), 2);
}

TEST(PreferenceTest, WrittenFormReadsBackEqual) {
  Preference preference;
  ASSERT_TRUE(preference.InitWithJsonOrDie(test::ReadFixture("preference.json")));
  preference.SetPushNotificationTypeForChannel("zz", Preference::PushNotificationType{2});
  const std::string written = preference.ToJson();
  // The whole text is compared, so the order is part of the expectation: keys by name, channels by
  // id.
  EXPECT_EQ(written,
            R"({"channels": [{"_id": "57318c4e2b7f4a0012c3d9e1", "notify_mobile": 1}, )"
            R"({"_id": "57318d102b7f4a0012c3d9f3", "notify_mobile": 0}, )"
            R"({"_id": "zz", "notify_mobile": 2}], "notify_mobile": 3, "notify_preview": 1, )"
            R"("uid": "5f1c0a7e9b2d4c3e8a6f1b2c3d4e5f60"})");

  Preference copy;
  // Turned away from the default, so that the equal value below has to come from the text.
  copy.set_show_preview(false);
  ASSERT_TRUE(copy.InitWithJsonOrDie(written));
  EXPECT_EQ(copy.uid(), preference.uid());
  EXPECT_EQ(copy.show_preview(), preference.show_preview());
  EXPECT_EQ(copy.global_type(), preference.global_type());
  EXPECT_EQ(copy.channel_types(), preference.channel_types());
}

TEST(PreferenceTest, BrokenTextChangesNothing) {
  Preference preference;
  const test::LogCapture log;
  // The text ends after a complete "notify_mobile": 0, yet the global type has to stay 2.
  EXPECT_FALSE(preference.InitWithJsonOrDie(R"({"notify_mobile": 0,)"));
  EXPECT_TRUE(log.OneErrorStartingWith("Preference InitWithJson died with error "));
  EXPECT_EQ(preference.global_type(), 2);
  EXPECT_TRUE(preference.show_preview());
}

}  // namespace
}  // namespace brixo
