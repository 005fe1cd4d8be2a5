#ifndef BRIXO_TESTS_APP_SUPPORT_FOCUS_RETURN_H_
#define BRIXO_TESTS_APP_SUPPORT_FOCUS_RETURN_H_

#include <QString>
#include <functional>
#include <string>
#include <vector>

class ChatViewController;
class QMessageBox;
class QRect;
class QWidget;
class SessionViewController;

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

// The add-member sheet opened by Return on the member list's add row of
// `chat`'s open channel: a Tab round from its search field reaches every
// button it shows (Invite on each row in sight, Cancel), in the order they
// show, top to bottom and start to end. Escape closes it.
void ExpectTheAddMemberSheetTabsAsItShows(ChatViewController& chat,
                                          const std::function<bool(const QString& key)>& press);

// The menu `button` opens, opened by Return and by Space on it focused: it
// stays open on its first entry, Down walks it, and Escape closes it with
// the keyboard back on the button. Its second entry, chosen by Down and
// Return, closes it and does what `chosen` sees.
void ExpectTheMenuWalksByKeyboard(QWidget& button,
                                  const std::function<bool(const QString& key)>& press,
                                  const std::function<bool()>& chosen);

// The conversation list's Add menu, opened by Return and by Space on its
// focused button: it stays open on its first entry, Down walks it, and
// Escape closes it with the keyboard back on the button. Its second entry,
// chosen by Down and Return, opens the channels to join; Escape there gives
// the keyboard back to the button too.
void ExpectTheAddMenuWalksByKeyboard(SessionViewController& list,
                                     const std::function<bool(const QString& key)>& press);

// Return on a member of the member list of `chat`'s open channel opens a
// direct message with them; the keyboard goes straight from the list to the
// message input, touching nothing on its way (the member list's opener,
// which a direct message does not show, least of all). `press` presses a
// key by its xdotool name.
void ExpectADirectMessageFromTheMemberListTakesTheKeyboardToItsInput(
    ChatViewController& chat, const std::function<bool(const QString& key)>& press);

// The body of a message whose two links each name, in their text, a host
// other than the one they open: opening either asks first.
extern const char kTwoAskingLinks[];

// With the message of kTwoAskingLinks newest in `chat`'s open conversation:
// Tab from the message list onto its first link, Return asks, and the
// question is answered from the keyboard by Return (on Cancel, its default)
// and, the next time, by Escape. Each time the keyboard is back on that
// link, the last thing a screen reader was told has the keyboard is the link,
// and Tab goes on to the second link. `press` presses a key by its xdotool
// name ("Tab", "shift+Tab", "Return", "Escape"); `whileAsked` sees each
// question, named "Open this link?", as it is up, with the link's place on
// the screen.
void ExpectTheLinkQuestionGivesTheKeyboardBack(
    ChatViewController& chat, const std::function<bool(const QString& key)>& press,
    const std::function<void(QMessageBox& question, const QRect& link)>& whileAsked);

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_FOCUS_RETURN_H_
