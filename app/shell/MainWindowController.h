#ifndef BRIXO_APP_SHELL_MAIN_WINDOW_CONTROLLER_H_
#define BRIXO_APP_SHELL_MAIN_WINDOW_CONTROLLER_H_

class QWidget;

// The look of the app's main windows: the app's name as the title. Nothing
// without a window.
void styleMainWindow(QWidget* window);

#endif  // BRIXO_APP_SHELL_MAIN_WINDOW_CONTROLLER_H_
