/*
 * Checks that web API settings combine the caller's values with the configured key and secret,
 * that a clone carries the same values, and that the shared instance can be replaced. The expected
 * key and secret are those of the installed test configuration.
 */
#include "core/utils/web_api_setting.h"

#include <gtest/gtest.h>

namespace brixo {
namespace {

TEST(WebApiSettingTest, CarriesTheCallersValuesAndTheConfiguredKey) {
  const WebApiSetting setting("1", "C02XK1ZZJGH5", "APPSTORE");
  EXPECT_EQ(setting.app_key(), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(setting.app_secret(), "fedcba9876543210fedcba9876543210");
  EXPECT_EQ(setting.client_version(), "1");
  // The same "1" is kept in two forms: as text in client_version and as a single byte of that
  // value here.
  EXPECT_EQ(setting.version(), std::string(1, '\x01')) << "one byte 0x01, not the digit";
  EXPECT_EQ(setting.device_id(), "C02XK1ZZJGH5");
  EXPECT_EQ(setting.store_from(), "APPSTORE");

  const std::unique_ptr<WebApiSetting> copy = setting.Clone();
  EXPECT_EQ(copy->version(), std::string(1, '\x01'));
  EXPECT_EQ(copy->app_key(), setting.app_key());
  EXPECT_EQ(copy->app_secret(), setting.app_secret());
  EXPECT_EQ(copy->device_id(), setting.device_id());
  EXPECT_EQ(copy->store_from(), setting.store_from());
}

TEST(WebApiSettingTest, ResetInstanceReplacesTheInstalledSettings) {
  // Holds only while nothing in this process has installed an instance yet.
  EXPECT_EQ(WebApiSetting::GetInstance(), nullptr);
  WebApiSetting::ResetInstance(std::make_unique<WebApiSetting>("1", "a", "APPSTORE"));
  ASSERT_NE(WebApiSetting::GetInstance(), nullptr);
  WebApiSetting::ResetInstance(std::make_unique<WebApiSetting>("2", "b", "BETA"));
  EXPECT_EQ(WebApiSetting::GetInstance()->client_version(), "2");
  EXPECT_EQ(WebApiSetting::GetInstance()->device_id(), "b");
}

}  // namespace
}  // namespace brixo
