#ifndef BRIXO_TESTS_SUPPORT_TEST_DIRECTOR_H_
#define BRIXO_TESTS_SUPPORT_TEST_DIRECTOR_H_

#include <memory>
#include <string>

#include "core/director/director.h"

namespace brixo::test {

inline constexpr char kTestDeviceId[] = "device-1";

// A director signed in as `uid` of team `team_id` on `data_root` (empty: the
// preferred data folder), installed as the default. Fails the running test
// when Init fails.
std::shared_ptr<Director> InstallTestDirector(const std::string& data_root = "",
                                              const std::string& uid = "u1",
                                              const std::string& team_id = "t1");

}  // namespace brixo::test

#endif  // BRIXO_TESTS_SUPPORT_TEST_DIRECTOR_H_
