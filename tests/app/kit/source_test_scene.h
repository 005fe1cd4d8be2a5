#ifndef BRIXO_TESTS_APP_KIT_SOURCE_TEST_SCENE_H_
#define BRIXO_TESTS_APP_KIT_SOURCE_TEST_SCENE_H_

#include <QPointer>
#include <QString>
#include <memory>

#include "app/kit/ViewController/ViewController.h"

namespace Ui {
class SourceTestScene;
}
class QPushButton;

// A scene whose button performs the segue `segueIdentifier` and hands the
// destination a greeting while preparing it.
class SourceTestScene : public ViewController {
  Q_OBJECT

 public:
  SourceTestScene();
  ~SourceTestScene() override;

  QPushButton* nextButton() const;
  void prepareForSegue(const StoryboardSegue& segue, QObject* sender) override;
  void viewDidAppear() override;

  QString segueIdentifier;
  // As the sign-in screens do: close the own window before the next opens.
  bool closeOwnWindowWhenPreparing = false;
  QPointer<QObject> lastSender;
  int appeared = 0;

 protected:
  void setupUi(QWidget* root) override;
  void viewDidLoad() override;

 private:
  std::unique_ptr<Ui::SourceTestScene> ui_;
};

#endif  // BRIXO_TESTS_APP_KIT_SOURCE_TEST_SCENE_H_
