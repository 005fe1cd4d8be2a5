#include <QApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/kit/BXKUtils.h"
#include "app/kit/HeapLimits.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/AppEnvironment.h"
#include "app/shell/DataFolders.h"
#include "app/shell/MainStoryboard.h"
#include "app/shell/SingleInstance.h"
#include "cocoa/Utils/BXCRuntime.h"

namespace {

// Qt's Wayland client can wait for good, as it tears its display down, on an
// event thread stuck behind a read the main thread left prepared. By then all
// of the program's own has ended and is written, and the compositor frees
// what a client leaves: the process ends without that teardown.
int ended(int status) {
  if (!BXKUtils::isWaylandSession()) return status;
  std::fflush(nullptr);
  std::_Exit(status);
}

// A second launch only asks the running program to reopen its window.
int runUntilQuit() {
  SingleInstance instance(SingleInstance::userServerName());
  if (instance.handOver()) return 0;
  instance.listen();
  const AppEnvironment environment;
  if (!claimDataFolders()) return 1;
  MainStoryboard::addScenes(Storyboard::main());
  AppDelegate delegate;
  delegate.handleReopenRequests(instance);
  const std::shared_ptr<WindowController> first = WindowController::create(
      Storyboard::main().instantiate(QStringLiteral("SubdomainViewController")));
  first->showWindow();
  delegate.applicationDidFinishLaunching(QString());
  if (QApplication::arguments().contains(QStringLiteral("--smoke"))) {
    QTimer::singleShot(0, qApp, &QApplication::quit);
  }
  QApplication::exec();
  BXCWaitForBackgroundThreads();
  return 0;
}

}  // namespace

// Brixo [--smoke]: --smoke quits once the first window has been shown.
int main(int argc, char** argv) {
  HeapLimits::apply();
  // The XMPP library writes to sockets without MSG_NOSIGNAL.
  std::signal(SIGPIPE, SIG_IGN);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Brixo"));
  // The launcher entry the unread badge names.
  QApplication::setDesktopFileName(QStringLiteral("brixo"));
  // Closing the main window leaves the app running; AppDelegate decides.
  QApplication::setQuitOnLastWindowClosed(false);
  return ended(runUntilQuit());
}
