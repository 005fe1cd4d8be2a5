#ifndef BRIXO_TESTS_APP_SUPPORT_READING_PLACE_H_
#define BRIXO_TESTS_APP_SUPPORT_READING_PLACE_H_

#include <functional>

class ChatViewController;

namespace brixo::test {

class TestService;

// The message list of `chat`, filled past its pane, at its top: the keyboard
// comes in from the composer by `press` (false: Shift+Tab), goes round the
// window by Tab and comes back in. Once it has left the list, a pull asks
// for older messages, which `service` answers with a page above the first
// message shown and one message inside the window, so that the rows are all
// made again. Back in, the keyboard is on the message
// it left, drawn where it was, and neither leaving nor coming in scrolled.
void ExpectTabRoundKeepsTheReadingPlace(ChatViewController& chat, TestService& service,
                                        const std::function<bool(bool forward)>& press);

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_READING_PLACE_H_
