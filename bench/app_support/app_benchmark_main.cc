/*
 * Prepares the process environment, then runs the callback within the application's lifetime.
 */
#include "bench/app_support/app_benchmark_main.h"

#include <stdlib.h>

#include <csignal>
#include <filesystem>

#include "bench/app_support/gui_loop.h"
#include "support/test_environment.h"

namespace brixo::bench {

int AppBenchmarkMain(int argc, char** argv, const std::function<int(int argc, char** argv)>& run) {
  std::signal(SIGPIPE, SIG_IGN);
  // Qt reads this while the application is constructed, so it has to be set first.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  brixo::test::UseTempXdgFolders();
  int result = 1;
  {
    // The inner scope destroys the application before its temporary folders are removed.
    const auto app = MakeApplication(argc, argv);
    result = run(argc, argv);
  }
  std::filesystem::remove_all(brixo::test::TempRoot());
  return result;
}

}  // namespace brixo::bench
