#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <memory>

#include "app/gallery/GalleryStoryboard.h"
#include "app/kit/BXKWebImageManager.h"
#include "app/kit/ViewController/Storyboard.h"
#include "app/kit/ViewController/WindowController.h"
#include "app/shell/AppEnvironment.h"
#include "app/shell/MainStoryboard.h"
#include "cocoa/Utils/BXCRuntime.h"

// brixo_gallery --list | --scene ID [--show] --shot PNG
// Renders one scene of the storyboard into a picture: offscreen by default,
// or shown in a real window with --show.
namespace {

constexpr int kExposeWaitMs = 5000;
// Views lay themselves out again a moment after their window's last resize
// (the chat view's rows 150 ms after); the picture shows the settled window.
constexpr int kSettleMs = 250;

void settle() {
  const QDeadlineTimer deadline(kSettleMs);
  while (!deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

QPixmap shotInWindow(std::unique_ptr<ViewController> controller) {
  const std::shared_ptr<WindowController> window = WindowController::create(std::move(controller));
  window->showWindow();
  const QDeadlineTimer deadline(kExposeWaitMs);
  QWindow* const handle = window->window()->windowHandle();
  while (handle != nullptr && !handle->isExposed() && !deadline.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  settle();
  const QPixmap shot = window->window()->grab();
  window->close();
  return shot;
}

QPixmap shotOffscreen(std::unique_ptr<ViewController> controller) {
  QWidget* const view = controller->view();
  view->setAttribute(Qt::WA_DontShowOnScreen);
  view->show();
  QApplication::processEvents();
  // Cached pictures are decoded on workers and arrive a moment later.
  const QDeadlineTimer deadline(kExposeWaitMs);
  while (BXKWebImageManager::sharedManager().isLoading() && !deadline.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  QApplication::processEvents();
  return view->grab();
}

int run(const QCommandLineParser& options) {
  Storyboard& storyboard = Storyboard::main();
  MainStoryboard::addScenes(storyboard);
  GalleryStoryboard::addScenes(storyboard);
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

// Scenes read and write the data folders as the app does: a run of the
// gallery keeps to a temporary home of its own, never the user's.
void useTemporaryDataFolders(const QTemporaryDir& home) {
  for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
    qputenv(name, home.filePath(QString::fromLatin1(name)).toUtf8());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const QTemporaryDir home;
  if (home.isValid()) useTemporaryDataFolders(home);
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
    const AppEnvironment environment;
    result = run(options);
    BXCWaitForBackgroundThreads();
  }
  return result;
}
