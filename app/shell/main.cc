#include <QApplication>
#include <QTimer>
#include <csignal>
#include <memory>

#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/shell/AppEnvironment.h"
#include "cocoa/Utils/BXCRuntime.h"

// Brixo [--smoke]: --smoke quits once the first window has been shown.
int main(int argc, char** argv) {
  // The XMPP library writes to sockets without MSG_NOSIGNAL.
  std::signal(SIGPIPE, SIG_IGN);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Brixo"));
  int result = 0;
  {
    const AppEnvironment environment;
    const std::shared_ptr<WindowController> first = WindowController::create(
        Storyboard::main().instantiate(QStringLiteral("SubdomainViewController")));
    first->showWindow();
    if (QApplication::arguments().contains(QStringLiteral("--smoke"))) {
      QTimer::singleShot(0, &app, &QApplication::quit);
    }
    result = QApplication::exec();
    BXCWaitForBackgroundThreads();
  }
  return result;
}
