/*
 * Renders a storyboard scene to a PNG, or prints the ids of the scenes that can be rendered.
 * Control goes from the option parser in main to run, which asks the shared storyboard for the
 * scene's controller and hands its ownership to one of two helpers that show the view, let the
 * event loop paint it and grab the pixels. All of this needs a live AppEnvironment, which main
 * keeps around the call to run.
 */
#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QPixmap>
#include <QTextStream>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <memory>

#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/shell/AppEnvironment.h"
#include "cocoa/Utils/BXCRuntime.h"

// brixo_gallery --list | --scene ID [--show] --shot PNG
// Renders one scene of the storyboard into a picture: offscreen by default,
// or shown in a real window with --show.
namespace {

constexpr int kExposeWaitMs = 5000;

QPixmap shotInWindow(std::unique_ptr<ViewController> controller) {
  const std::shared_ptr<WindowController> window = WindowController::create(std::move(controller));
  window->showWindow();
  const QDeadlineTimer deadline(kExposeWaitMs);
  QWindow* const handle = window->window()->windowHandle();
  // Grabbing starts once the platform reports the window exposed, or after kExposeWaitMs if it
  // never does. A window without a native handle skips the wait.
  while (handle != nullptr && !handle->isExposed() && !deadline.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  // One more turn for the scene's viewDidAppear and the first paint.
  QApplication::processEvents();
  const QPixmap shot = window->window()->grab();
  window->close();
  return shot;
}

QPixmap shotOffscreen(std::unique_ptr<ViewController> controller) {
  QWidget* const view = controller->view();
  // The attribute lets show() lay out and polish the widget as usual without putting a window on
  // the screen.
  view->setAttribute(Qt::WA_DontShowOnScreen);
  view->show();
  QApplication::processEvents();
  return view->grab();
}

// Returns the exit status: 0 when done, 2 for missing options or a scene that gives no controller,
// 1 when the picture is null or cannot be saved. --list wins over the other options.
int run(const QCommandLineParser& options) {
  Storyboard& storyboard = Storyboard::main();
  if (options.isSet(QStringLiteral("list"))) {
    QTextStream out(stdout);
    for (const QString& scene : storyboard.sceneIdentifiers()) out << scene << '\n';
    return 0;
  }
  const QString scene = options.value(QStringLiteral("scene"));
  const QString shotPath = options.value(QStringLiteral("shot"));
  if (scene.isEmpty() || shotPath.isEmpty()) {
    std::fputs("usage: brixo_gallery --list | --scene ID [--show] --shot PNG\n", stderr);
    return 2;
  }
  std::unique_ptr<ViewController> controller = storyboard.instantiate(scene);
  if (!controller) return 2;
  const QPixmap shot = options.isSet(QStringLiteral("show")) ? shotInWindow(std::move(controller))
                                                             : shotOffscreen(std::move(controller));
  if (shot.isNull() || !shot.save(shotPath, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(shotPath));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCommandLineParser options;
  options.addOptions({
      {QStringLiteral("list"), QStringLiteral("Print the scene ids.")},
      {QStringLiteral("scene"), QStringLiteral("The scene to render."), QStringLiteral("id")},
      {QStringLiteral("show"), QStringLiteral("Render it in a shown window.")},
      {QStringLiteral("shot"), QStringLiteral("Where the PNG goes."), QStringLiteral("png")},
  });
  options.process(app);
  int result = 0;
  {
    // The inner block destroys the environment while app still exists, and only after the
    // background threads have been waited for.
    const AppEnvironment environment;
    result = run(options);
    BXCWaitForBackgroundThreads();
  }
  return result;
}
