#ifndef BRIXO_APP_CHAT_EMOJI_VIEW_CONTROLLER_DELEGATE_H_
#define BRIXO_APP_CHAT_EMOJI_VIEW_CONTROLLER_DELEGATE_H_

class EmojiViewController;
class QString;

// Hears the emoji picked in the emoji picker.
class EmojiViewControllerDelegate {
 public:
  virtual ~EmojiViewControllerDelegate() = default;

  virtual void didSelectEmoji(EmojiViewController& /*picker*/, const QString& /*emoji*/) {}
};

#endif  // BRIXO_APP_CHAT_EMOJI_VIEW_CONTROLLER_DELEGATE_H_
