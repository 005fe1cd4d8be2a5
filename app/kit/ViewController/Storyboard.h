#ifndef BRIXO_APP_KIT_VIEW_CONTROLLER_STORYBOARD_H_
#define BRIXO_APP_KIT_VIEW_CONTROLLER_STORYBOARD_H_

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/kit/ViewController/StoryboardSegue.h"
#include "app/kit/ViewController/ViewController.h"

// Scenes by identifier and the segues between them.
class Storyboard : public QObject {
  Q_OBJECT

 public:
  enum class Presentation {
    Window,   // a top-level window of its own
    Sheet,    // a window-modal sheet over the source's window
    Popover,  // a popup beside the source's view, placed by the source
  };
  using Factory = std::function<std::unique_ptr<ViewController>()>;
  using SegueObserver = std::function<void(const StoryboardSegue&)>;

  // The app's storyboard "Main". The kit knows no screen: each program adds
  // the scenes it shows before the first one is instantiated.
  static Storyboard& main();

  void addScene(const QString& identifier, Factory factory);
  template <typename Controller>
  void addScene(const QString& identifier) {
    addScene(identifier, [] { return std::make_unique<Controller>(); });
  }
  void addSegue(const QString& identifier, const QString& destinationScene,
                Presentation presentation);

  QStringList sceneIdentifiers() const;

  // A new controller of the scene, view not loaded; null (logged) when the
  // scene is unknown.
  std::unique_ptr<ViewController> instantiate(const QString& identifier);

  void performSegue(const QString& identifier, ViewController& source, QObject* sender);

  // Tests see every segue once it has been presented.
  void setSegueObserver(SegueObserver observer);

 private:
  struct Segue {
    QString destination;
    Presentation presentation;
  };

  QHash<QString, Factory> scenes_;
  QHash<QString, Segue> segues_;
  SegueObserver segueObserver_;
};

#endif  // BRIXO_APP_KIT_VIEW_CONTROLLER_STORYBOARD_H_
