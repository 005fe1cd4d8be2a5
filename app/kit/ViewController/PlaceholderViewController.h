#ifndef BRIXO_APP_KIT_VIEW_CONTROLLER_PLACEHOLDER_VIEW_CONTROLLER_H_
#define BRIXO_APP_KIT_VIEW_CONTROLLER_PLACEHOLDER_VIEW_CONTROLLER_H_

#include <QString>

#include "app/kit/ViewController/ViewController.h"

// A scene that is not built yet: its title as a plain label, so that the
// segues leading to it already open a window.
class PlaceholderViewController : public ViewController {
  Q_OBJECT

 public:
  explicit PlaceholderViewController(QString title);

  const QString& title() const { return title_; }

 protected:
  void setupUi(QWidget* root) override;

 private:
  const QString title_;
};

#endif  // BRIXO_APP_KIT_VIEW_CONTROLLER_PLACEHOLDER_VIEW_CONTROLLER_H_
