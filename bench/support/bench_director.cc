/*
 * Gives a benchmark a director for a fixed test user, with its data in a folder below a temporary
 * directory made once per run.
 */
#include "bench/support/bench_director.h"

#include <stdlib.h>

#include <filesystem>

#include "core/user/team.h"
#include "core/user/user.h"

namespace brixo::bench {

const std::string& DataRoot() {
  static const std::string root = [] {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/brixo-bench-XXXXXX";
    // mkdtemp writes the final name into pattern itself, so the string returned below is the real
    // path.
    if (mkdtemp(pattern.data()) == nullptr) abort();
    atexit([] { std::filesystem::remove_all(DataRoot()); });
    return pattern;
  }();
  return root;
}

std::shared_ptr<Director> MakeDirector(const std::string& folder) {
  return MakeDirector(folder, Token("u1", "h", "x", "s"));
}

std::shared_ptr<Director> MakeDirector(const std::string& folder, const Token& token) {
  const User me("u1", "ann", "Ann", "", "", User::kStateActive, false);
  auto director = std::make_shared<Director>();
  director->Init(me, Team("t1", "acme", "Acme"), 0, token, DataRoot() + "/" + folder, "", "dev",
                 "1", "APPSTORE");
  // Installed after Init, so the default director already has its user, team and folder.
  Director::ResetDefaultDirector(director);
  return director;
}

}  // namespace brixo::bench
