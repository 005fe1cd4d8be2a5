#ifndef BRIXO_TESTS_APP_SUPPORT_X_INPUT_H_
#define BRIXO_TESTS_APP_SUPPORT_X_INPUT_H_

#include <QObject>
#include <QStringList>
#include <functional>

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

// Counts the keys the app has taken, by their release reaching a widget: a
// press is handled before its own release comes. With a screen reader on the
// accessibility bus, Qt's bridge holds each key back until the reader has
// seen it (or its short wait for the reader ran out), and only then passes it
// on to the focused widget.
class KeysTaken : public QObject {
 public:
  KeysTaken();
  ~KeysTaken() override;
  KeysTaken(const KeysTaken&) = delete;
  KeysTaken& operator=(const KeysTaken&) = delete;

  // Presses `key` and waits until the app has taken it, however late a busy
  // machine delivers it; the deadline only ends a walk gone wrong.
  bool Press(const QString& key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int taken_ = 0;
};

// Presses `key` until `reached`, each press once the one before is taken;
// false when a key was never taken or 30 presses did not reach it.
bool PressUntil(const QString& key, const std::function<bool()>& reached);

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_X_INPUT_H_
