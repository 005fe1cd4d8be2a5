#ifndef BRIXO_TESTS_APP_SUPPORT_DRAWN_TITLE_H_
#define BRIXO_TESTS_APP_SUPPORT_DRAWN_TITLE_H_

#include <string>

class QWidget;

namespace brixo::test {

// Where no window manager draws `dialog`'s title (a bare X server, or a
// dialog drawn inside its window), the program must: empty when a label
// shows the dialog's window title above its content, in the dialog or the
// panel holding it, and its letters stand out on the screen; else what is
// missing. Where a window manager frames the dialog, its window title.
std::string TitleShownProblem(QWidget& dialog);

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_DRAWN_TITLE_H_
