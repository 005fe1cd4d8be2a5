#ifndef BRIXO_TESTS_APP_SUPPORT_X_INPUT_H_
#define BRIXO_TESTS_APP_SUPPORT_X_INPUT_H_

#include <QStringList>

namespace brixo::test {

// Runs xdotool with `arguments` to its end, the GUI loop running meanwhile:
// real input events through the X server, to whatever has its focus.
void Xdotool(const QStringList& arguments);
// Types `text` key by key.
void Type(const QString& text);
// Presses and releases each of `keys` ("Tab", "shift+Tab", "ctrl+period").
void Keys(const QStringList& keys);

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_X_INPUT_H_
