/*
 * Starts a service from Options() for each test and swaps the installed connection settings around
 * it.
 */
#include "support/service_fixture.h"

#include "support/test_environment.h"

namespace brixo::test {

TestService::Options ServiceFixture::Options() const {
  TestService::Options options;
  options.scenario = TestService::BasicScenario();
  return options;
}

void ServiceFixture::SetUp() {
  service_ = TestService::Start(Options());
  // ASSERT leaves SetUp here, so a failed start installs nothing.
  ASSERT_NE(service_, nullptr);
  service_->InstallConfig();
}

void ServiceFixture::TearDown() {
  service_.reset();
  ServiceConfig::Install(TestServiceConfig());
}

}  // namespace brixo::test
