#ifndef BRIXO_APP_KIT_VIEW_CONTROLLER_WINDOW_CONTROLLER_H_
#define BRIXO_APP_KIT_VIEW_CONTROLLER_WINDOW_CONTROLLER_H_

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "app/kit/ViewController/ViewController.h"

class InWindowSheet;
class QWidget;

// A window showing one scene. A shown window keeps its controller alive
// until the user closes it; closing hides the window, and whoever else holds
// the controller (WindowManager) can show it again. Closing gives the
// keyboard back to the control that had it as the window opened.
class WindowController : public QObject, public std::enable_shared_from_this<WindowController> {
  Q_OBJECT

 public:
  static std::shared_ptr<WindowController> create(std::unique_ptr<ViewController> content);
  // Modal over `parentWindow`. Where windows cannot be placed (Wayland),
  // a panel drawn inside that window, centred over it (InWindowSheet);
  // window() is then that panel. Closing gives the keyboard back to the
  // control of `parentWindow` that had it as the sheet opened.
  static std::shared_ptr<WindowController> createSheet(std::unique_ptr<ViewController> content,
                                                       QWidget* parentWindow);
  // The controllers of the windows shown and not closed since.
  static std::vector<std::shared_ptr<WindowController>> openControllers();
  // Closes every shown window and lets go of its controller.
  static void closeAll();

  ~WindowController() override;

  QWidget* window() const;
  ViewController* contentViewController() const;

  // Shows the window, raises it and makes it active. The first time, a
  // window with a placement anchor opens centred over the anchor's window,
  // one without centred on the screen that holds the pointer.
  void showWindow();
  void setPlacementAnchor(QWidget* anchorWindow);
  void close();

  // Runs after the window has closed.
  void setCloseHook(std::function<void()> hook);
  // Runs after any window has closed, after that window's own hook.
  static void setAnyWindowCloseHook(std::function<void()> hook);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  WindowController(std::unique_ptr<ViewController> content, QWidget* parentWindow);
  static std::shared_ptr<WindowController> adopt(std::shared_ptr<WindowController> controller);
  void windowDidClose();
  void centreOverAnchor();
  void rememberOpener();
  void giveKeyboardBack();

  std::unique_ptr<ViewController> content_;
  // Deleted here unless a parent window took it with it.
  QPointer<QWidget> window_;
  std::function<void()> closeHook_;
  QPointer<QWidget> anchor_;
  QPointer<QWidget> parentWindow_;
  // The control that had the keyboard as the window opened.
  QPointer<QWidget> opener_;
  bool placed_ = false;
  // A sheet in a window of its own draws its own edge.
  bool framed_ = false;
  std::unique_ptr<InWindowSheet> sheet_;
};

#endif  // BRIXO_APP_KIT_VIEW_CONTROLLER_WINDOW_CONTROLLER_H_
