#ifndef BRIXO_BENCH_APP_SUPPORT_OPEN_CONVERSATION_H_
#define BRIXO_BENCH_APP_SUPPORT_OPEN_CONVERSATION_H_

#include <string>

class MainViewController;

namespace brixo::bench {

// Selects the conversation's row of the main window's list as a click does,
// to the chat pane's first paint and the deletions it left for later; false
// when the pane did not paint it.
bool OpenConversation(MainViewController& main, const std::string& conversation);

}  // namespace brixo::bench

#endif  // BRIXO_BENCH_APP_SUPPORT_OPEN_CONVERSATION_H_
