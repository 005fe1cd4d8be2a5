#include "app/shell/MainWindowController.h"

#include <QGuiApplication>
#include <QWidget>

// Hidden or transparent title bars mean nothing to X11 window managers; the
// title stays for the window list and assistive technology.
void styleMainWindow(QWidget* window) {
  if (window) window->setWindowTitle(QGuiApplication::applicationDisplayName());
}
