#ifndef BRIXO_TESTS_APP_KIT_DESTINATION_TEST_SCENE_H_
#define BRIXO_TESTS_APP_KIT_DESTINATION_TEST_SCENE_H_

#include <QString>
#include <QStringList>
#include <memory>

#include "app/kit/ViewController/ViewController.h"

namespace Ui {
class DestinationTestScene;
}
class QLabel;

// A scene that shows the greeting it was handed and logs its life cycle.
class DestinationTestScene : public ViewController {
  Q_OBJECT

 public:
  DestinationTestScene();
  ~DestinationTestScene() override;

  QLabel* greetingLabel() const;

  QString greeting;
  bool loadedWhenPrepared = true;
  // "load", "willAppear", "didAppear", in the order they came.
  QStringList events;

  void viewDidLoad() override;
  void viewWillAppear() override;
  void viewDidAppear() override;

 protected:
  void setupUi(QWidget* root) override;

 private:
  std::unique_ptr<Ui::DestinationTestScene> ui_;
};

#endif  // BRIXO_TESTS_APP_KIT_DESTINATION_TEST_SCENE_H_
