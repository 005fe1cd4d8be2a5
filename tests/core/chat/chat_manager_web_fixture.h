#ifndef BRIXO_TESTS_CORE_CHAT_CHAT_MANAGER_WEB_FIXTURE_H_
#define BRIXO_TESTS_CORE_CHAT_CHAT_MANAGER_WEB_FIXTURE_H_

#include <memory>
#include <string>

#include "core/chat/chat_manager.h"
#include "core/utils/clock.h"
#include "tests/core/api/web_api_fixture.h"

namespace brixo::test {

// User u1 of team t1 signed in against the local test service, with its
// database and voice folder under a fresh data root, and the clock at 5000 s.
class ChatManagerWebTest : public WebApiTest {
 protected:
  void SetUp() override {
    WebApiTest::SetUp();
    if (HasFatalFailure()) return;
    root_ = MakeTempDir("chat_web");
    director_ = InstallTestDirector(root_);
    director_->set_token(U1Token());
    director_->chat_manager()->voiceRoot = root_;
    Clock::SetSource([] { return int64_t{5000000}; });
  }
  void TearDown() override {
    Clock::SetSource(nullptr);
    WebApiTest::TearDown();
  }

  const ChatManager& chat() const { return *director_->chat_manager(); }

  std::string root_;
  std::shared_ptr<Director> director_;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_CORE_CHAT_CHAT_MANAGER_WEB_FIXTURE_H_
