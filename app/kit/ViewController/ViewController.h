#ifndef BRIXO_APP_KIT_VIEW_CONTROLLER_VIEW_CONTROLLER_H_
#define BRIXO_APP_KIT_VIEW_CONTROLLER_VIEW_CONTROLLER_H_

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class BXKNavigationController;
class QEvent;
class QRect;
class QWidget;
class Storyboard;
struct StoryboardSegue;
class WindowController;

// The controller of one scene: behaviour over a root widget laid out by a
// Designer file. The view loads on first use; each show of it is announced
// by viewWillAppear and, one event-loop turn later, viewDidAppear.
class ViewController : public QObject {
  Q_OBJECT

 public:
  explicit ViewController(QObject* parent = nullptr);
  ~ViewController() override;

  // Loads the view first if needed (setupUi, then viewDidLoad).
  QWidget* view();
  bool isViewLoaded() const;
  // Sizes `window` to the view and lays the view in it edge to edge.
  void fillWindow(QWidget& window);

  // The storyboard that made this controller, if any.
  Storyboard* storyboard() const;
  void setStoryboard(Storyboard* storyboard);

  // The window showing this controller's view, if any.
  std::shared_ptr<WindowController> windowController() const;
  void setWindowController(std::weak_ptr<WindowController> windowController);

  // The navigation controller whose stack this controller was last put on;
  // assigning none changes nothing.
  BXKNavigationController* navigationController() const;
  void setNavigationController(BXKNavigationController* navigationController);

  // Makes the segue's destination, lets prepareForSegue hand it data, then
  // presents it. An unknown id is logged.
  void performSegue(const QString& identifier, QObject* sender = nullptr);

  virtual void prepareForSegue(const StoryboardSegue& segue, QObject* sender);
  // presentViewController:asPopoverRelativeToRect:ofView:preferredEdge:behavior:
  // Shows `controller` in a popup beside `rect` of `view`, as
  // PopoverController does; an edge number outside 0 to 3 opens below.
  virtual void presentViewControllerAsPopover(std::unique_ptr<ViewController> controller,
                                              const QRect& rect, QWidget& view, int preferredEdge);
  virtual void viewDidLoad();
  virtual void viewWillAppear();
  virtual void viewDidAppear();

 protected:
  // Fills the fresh root widget, usually Ui::Scene::setupUi.
  virtual void setupUi(QWidget* root);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Parentless until a window takes it; deleted here unless Qt did it first.
  QPointer<QWidget> view_;
  QPointer<Storyboard> storyboard_;
  std::weak_ptr<WindowController> windowController_;
  QPointer<BXKNavigationController> navigationController_;
};

#endif  // BRIXO_APP_KIT_VIEW_CONTROLLER_VIEW_CONTROLLER_H_
