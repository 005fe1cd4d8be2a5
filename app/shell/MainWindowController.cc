#include "app/shell/MainWindowController.h"

#include <QString>
#include <QWidget>

// Hidden or transparent title bars mean nothing to X11 window managers; only
// the empty title remains.
void styleMainWindow(QWidget* window) {
  if (window) window->setWindowTitle(QString());
}
