#ifndef BRIXO_APP_CHAT_CHAT_BARS_LOOK_H_
#define BRIXO_APP_CHAT_CHAT_BARS_LOOK_H_

namespace Ui {
class ChatViewController;
}

// The look of the conversation's tool bar and input bar: icons, fills and
// the input's font, set once when the screen loads.
namespace chat_bars_look {

constexpr int kInputFontSize = 15;

void dress(Ui::ChatViewController& ui);

}  // namespace chat_bars_look

#endif  // BRIXO_APP_CHAT_CHAT_BARS_LOOK_H_
