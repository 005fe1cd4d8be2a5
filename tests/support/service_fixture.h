#ifndef BRIXO_TESTS_SUPPORT_SERVICE_FIXTURE_H_
#define BRIXO_TESTS_SUPPORT_SERVICE_FIXTURE_H_

#include <gtest/gtest.h>

#include <memory>

#include "support/test_service.h"

namespace brixo::test {

// Starts the local test service before each test and installs its
// connection settings (test CA, connect_to) over the test settings; the
// test settings come back afterwards. Override Options() for another
// scenario or certificate.
class ServiceFixture : public testing::Test {
 protected:
  virtual TestService::Options Options() const;
  void SetUp() override;
  void TearDown() override;

  TestService& service() { return *service_; }
  // False when the service did not start: SetUp failed, TearDown still runs.
  bool serviceStarted() const { return service_ != nullptr; }

 private:
  std::unique_ptr<TestService> service_;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_SUPPORT_SERVICE_FIXTURE_H_
