/*
 * Creates the root widget on demand, watches it for show events and forwards segues to the
 * storyboard that made the controller. The first call to view() runs setupUi and viewDidLoad;
 * fillWindow then hands the widget to a window's layout. Links to the storyboard, window
 * controller and navigation controller do not own their targets and read as null once those are
 * gone.
 */
#include "app/kit/ViewController/ViewController.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <utility>

#include "app/kit/ViewController/BXKNavigationController.h"
#include "app/kit/ViewController/PopoverController.h"
#include "app/kit/ViewController/Storyboard.h"

ViewController::ViewController(QObject* parent) : QObject(parent) {}

// A window that held the view may have deleted it already; the pointer is then null and the delete
// does nothing.
ViewController::~ViewController() { delete view_.data(); }

QWidget* ViewController::view() {
  if (!view_) {
    auto root = std::make_unique<QWidget>();
    setupUi(root.get());
    root->installEventFilter(this);
    // Set before viewDidLoad, so that a call to view() from there returns this widget instead of
    // building another.
    view_ = root.release();
    viewDidLoad();
  }
  return view_.data();
}

bool ViewController::isViewLoaded() const { return !view_.isNull(); }

void ViewController::fillWindow(QWidget& window) {
  QWidget* const root = view();
  // Takes the size setupUi gave the root, before the layout starts to manage it.
  window.resize(root->size());
  auto layout = std::make_unique<QVBoxLayout>(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(root);
  layout.release();
}

Storyboard* ViewController::storyboard() const { return storyboard_.data(); }

void ViewController::setStoryboard(Storyboard* storyboard) { storyboard_ = storyboard; }

std::shared_ptr<WindowController> ViewController::windowController() const {
  return windowController_.lock();
}

void ViewController::setWindowController(std::weak_ptr<WindowController> windowController) {
  windowController_ = std::move(windowController);
}

BXKNavigationController* ViewController::navigationController() const {
  return navigationController_.data();
}

void ViewController::setNavigationController(BXKNavigationController* navigationController) {
  if (navigationController) navigationController_ = navigationController;
}

void ViewController::performSegue(const QString& identifier, QObject* sender) {
  if (!storyboard_) {
    qWarning("segue %s from a controller without a storyboard", qPrintable(identifier));
    return;
  }
  storyboard_->performSegue(identifier, *this, sender);
}

void ViewController::prepareForSegue(const StoryboardSegue&, QObject*) {}

void ViewController::presentViewControllerAsPopover(std::unique_ptr<ViewController> controller,
                                                    const QRect& rect, QWidget& view,
                                                    int preferredEdge) {
  using Edge = PopoverController::Edge;
  // Checks the range before the cast: 3 stays MaxY, while 7 or -1 becomes MinY, the side below.
  const Edge edge =
      preferredEdge >= static_cast<int>(Edge::MinX) && preferredEdge <= static_cast<int>(Edge::MaxY)
          ? static_cast<Edge>(preferredEdge)
          : Edge::MinY;
  PopoverController::show(std::move(controller), view, rect, edge);
}
void ViewController::viewDidLoad() {}
void ViewController::viewWillAppear() {}
void ViewController::viewDidAppear() {}
void ViewController::setupUi(QWidget*) {}

bool ViewController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::Show) {
    viewWillAppear();
    // Waits for the event loop, so the show event is finished first; with this object as context,
    // the call is dropped if the controller is destroyed meanwhile.
    QTimer::singleShot(0, this, [this] { viewDidAppear(); });
  }
  return QObject::eventFilter(watched, event);
}
