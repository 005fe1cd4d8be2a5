#ifndef BRIXO_TESTS_APP_SUPPORT_APP_SESSION_FIXTURE_H_
#define BRIXO_TESTS_APP_SUPPORT_APP_SESSION_FIXTURE_H_

#include <memory>
#include <string>

#include "cocoa/BXCDirector.h"
#include "core/utils/json.h"
#include "tests/app/support/app_test.h"
#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {

// The local test service and a framework session on the temp data root, for
// app tests: waits run the GUI loop, which carries the framework's main queue.
class AppSessionTest : public WebApiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A director of `uid` of team "acme", installed, its fronts made and
  // connected; null (with a failure) when the connection failed.
  std::shared_ptr<BXCDirector> SignIn(const std::string& uid = "u1");

  // Fills the caches of the installed session from web-API JSON objects:
  // {"users": [...], "channels": [...], "ims": [...], "services": [...]}; a channel's
  // "members" ([{"uid": ...}]) are stored with it, in order.
  static void FillCaches(const Json& data);

  const AppRecorder& app() const { return *recorder_; }
  AppRecorder& recorder() { return *recorder_; }
  // Ends the recording (its windows close) and starts a new one.
  void RecordAnew();

 private:
  std::unique_ptr<AppRecorder> recorder_;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_APP_SESSION_FIXTURE_H_
