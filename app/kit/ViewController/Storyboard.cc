/*
 * Keeps scene factories and segues in two tables and turns a segue's identifier into a presented
 * scene. A segue names its destination by identifier, which is looked up only when it is
 * performed, so scenes and segues can be added in either order. The source prepares the new
 * controller before a popover or window takes ownership of it.
 */
#include "app/kit/ViewController/Storyboard.h"

#include <QRect>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "app/kit/ViewController/PopoverController.h"
#include "app/kit/ViewController/WindowController.h"

Storyboard& Storyboard::main() {
  static Storyboard storyboard;
  return storyboard;
}

void Storyboard::addScene(const QString& identifier, Factory factory) {
  scenes_.insert(identifier, std::move(factory));
}

void Storyboard::addSegue(const QString& identifier, const QString& destinationScene,
                          Presentation presentation) {
  segues_.insert(identifier, Segue{destinationScene, presentation});
}

QStringList Storyboard::sceneIdentifiers() const {
  QStringList identifiers = scenes_.keys();
  // The hash keeps no useful order, so sorting makes the list stable.
  std::sort(identifiers.begin(), identifiers.end());
  return identifiers;
}

std::unique_ptr<ViewController> Storyboard::instantiate(const QString& identifier) {
  const auto scene = scenes_.constFind(identifier);
  if (scene == scenes_.constEnd()) {
    qWarning("unknown scene %s", qPrintable(identifier));
    return nullptr;
  }
  std::unique_ptr<ViewController> controller = (*scene)();
  if (controller) controller->setStoryboard(this);
  return controller;
}

void Storyboard::performSegue(const QString& identifier, ViewController& source, QObject* sender) {
  const auto segue = segues_.constFind(identifier);
  if (segue == segues_.constEnd()) {
    qWarning("unknown segue %s", qPrintable(identifier));
    return;
  }
  std::unique_ptr<ViewController> destination = instantiate(segue->destination);
  if (!destination) return;
  // Holds plain pointers, taken before the destination is moved away below.
  const StoryboardSegue performed{identifier, &source, destination.get()};
  // Comes before presentation, since building the window or popover loads the view, and
  // viewDidLoad may need the data handed over here.
  source.prepareForSegue(performed, sender);
  if (segue->presentation == Presentation::Popover) {
    // No anchor of its own: the source fills in its remembered one.
    source.presentViewControllerAsPopover(std::move(destination), QRect(), *source.view(),
                                          static_cast<int>(PopoverController::Edge::MinY));
    if (segueObserver_) segueObserver_(performed);
    return;
  }
  // Tests for a loaded view so that none is created just to find a parent; without one, a sheet
  // segue opens an ordinary window.
  const bool sheet = segue->presentation == Presentation::Sheet && source.isViewLoaded();
  const std::shared_ptr<WindowController> window =
      sheet ? WindowController::createSheet(std::move(destination), source.view()->window())
            : WindowController::create(std::move(destination));
  if (source.isViewLoaded() && source.view()->isVisible()) {
    window->setPlacementAnchor(source.view()->window());
  }
  // Adds the controller to the list of shown ones, which keeps it alive after this local pointer
  // goes.
  window->showWindow();
  if (segueObserver_) segueObserver_(performed);
}

void Storyboard::setSegueObserver(SegueObserver observer) { segueObserver_ = std::move(observer); }
