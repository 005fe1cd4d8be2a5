#ifndef BRIXO_TESTS_APP_SUPPORT_FOCUS_RETURN_H_
#define BRIXO_TESTS_APP_SUPPORT_FOCUS_RETURN_H_

#include <QString>
#include <functional>
#include <string>
#include <vector>

class ChatViewController;
class QWidget;

namespace brixo::test {

// A sheet, question or side panel opened by Return on a control.
struct FocusReturnCase {
  std::string name;
  // Puts the keyboard on the control that opens it, and returns that.
  std::function<QWidget*()> opener;
  // What opened has the keyboard.
  std::function<bool()> opened;
};

// The side panels and sheets of the conversation screen of #general,
// each opened from its own control: the files box, the member list, the
// notification preference, the upload sheet after a file chooser of its own
// window had the keyboard, and the add-member sheet over the member list
// (left open after).
std::vector<FocusReturnCase> ConversationSheetsAndPanels(ChatViewController& chat);

// Each case in turn: Return on its opener, Escape once it has the keyboard:
// the keyboard is back on the opener. `press` presses a key by its xdotool
// name.
void ExpectFocusReturns(const std::vector<FocusReturnCase>& cases,
                        const std::function<bool(const QString& key)>& press);

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_FOCUS_RETURN_H_
