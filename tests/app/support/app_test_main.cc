#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QFont>
#include <csignal>
#include <filesystem>

#include "app/gallery/GalleryStoryboard.h"
#include "app/kit/Animation.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/shell/AppEnvironment.h"
#include "app/shell/MainStoryboard.h"
#include "cocoa/Utils/BXCRuntime.h"
#include "core/utils/service_config.h"
#include "support/test_environment.h"

// The main of every app test program: what tests/support/test_main.cc does,
// plus the QApplication with the app's main queue, texts and a fixed font.
namespace {

void PrepareEnvironment() {
  brixo::test::UseTempXdgFolders();
  // Test listing runs outside ctest's environment too. The programs of x11
  // folders press real keys through the X server: offscreen, nothing would
  // reach the app.
#ifdef BRIXO_APP_TEST_ON_X11
  if (getenv("DISPLAY") != nullptr) setenv("QT_QPA_PLATFORM", "xcb", 0);
#endif
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  brixo::ServiceConfig::Install(brixo::test::TestServiceConfig());
  // The gallery program's storyboard, filled before the tests are listed:
  // some are made one per scene.
  MainStoryboard::addScenes(Storyboard::main());
  GalleryStoryboard::addScenes(Storyboard::main());
}

}  // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Under the leak check a library stays loaded to the process's end. The
// graphics driver that Qt's Wayland client starts keeps its one-time
// allocations in its own globals; unloaded at EGL's end, it would take them
// out of the leak check's sight and they would read as leaks.
extern "C" int dlclose(void*) noexcept { return 0; }
#endif
#endif

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  PrepareEnvironment();
  testing::InitGoogleMock(&argc, argv);
  int result = 0;
  {
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    Animation::setDefaultDurationMs(0);
    const AppEnvironment environment;
    result = RUN_ALL_TESTS();
    BXCWaitForBackgroundThreads();
  }
  std::error_code ignored;
  std::filesystem::remove_all(brixo::test::TempRoot(), ignored);
  return result;
}
