#ifndef BRIXO_APP_KIT_CLIPBOARD_OWNER_H_
#define BRIXO_APP_KIT_CLIPBOARD_OWNER_H_

#include <QClipboard>
#include <chrono>

// The program that holds the clipboard or the primary selection, asked on
// an X connection of our own whether it answers before a paste waits on
// it: Qt waits seconds for an owner that has hung, with the window frozen.
class ClipboardOwner {
 public:
  ClipboardOwner() = delete;

  // False only when another program holds the selection of `mode` and has
  // not answered a request for what it offers within patience(); true off
  // X, with no owner, when this program holds it, or when the X server
  // cannot be asked.
  static bool answers(QClipboard::Mode mode);

  // About as long as a key takes to show its character.
  static std::chrono::milliseconds patience();
  // Tests wait longer on a loaded machine, or less for an owner that has
  // hung. Returns the previous patience.
  static std::chrono::milliseconds setPatience(std::chrono::milliseconds patience);
};

#endif  // BRIXO_APP_KIT_CLIPBOARD_OWNER_H_
