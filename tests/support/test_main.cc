/*
 * Decides first whether this process is a child role or the test run. A child role ends with its
 * own code before folders, settings or gtest are set up; a test run prepares the environment, runs
 * the tests and waits for detached engine threads before it cleans up.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <csignal>
#include <filesystem>
#include <optional>

#include "core/utils/main_queue.h"
#include "core/utils/service_config.h"
#include "core/xmpp/xmpp_engine.h"
#include "support/child_role.h"
#include "support/test_environment.h"

namespace {

void PrepareEnvironment() {
  brixo::test::UseTempXdgFolders();
  setenv("LOCPATH", BRIXO_TEST_LOCPATH, 1);
  brixo::ServiceConfig::Install(brixo::test::TestServiceConfig());
  // The test body's thread is the main thread of the built-in loop.
  brixo::MainQueue::RunUntilIdle();
}

}  // namespace

int main(int argc, char** argv) {
  // Writing to a pipe whose reader has died then fails with EPIPE instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  if (const std::optional<int> code = brixo::test::RunChildRole(argc, argv)) return *code;
  PrepareEnvironment();
  testing::InitGoogleMock(&argc, argv);
  const int result = RUN_ALL_TESTS();
  brixo::XmppEngine::WaitForDetachedThreads();
  std::error_code ignored;
  std::filesystem::remove_all(brixo::test::TempRoot(), ignored);
  return result;
}
