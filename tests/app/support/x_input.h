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
// Keys do not repeat: an xdotool starved between a press and its release
// on a busy machine would otherwise send the key again and again.
void Keys(const QStringList& keys);

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_X_INPUT_H_
