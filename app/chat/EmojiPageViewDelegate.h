#ifndef BRIXO_APP_CHAT_EMOJI_PAGE_VIEW_DELEGATE_H_
#define BRIXO_APP_CHAT_EMOJI_PAGE_VIEW_DELEGATE_H_

class EmojiPageView;
class QString;

// Hears the emoji pressed on a grid page.
class EmojiPageViewDelegate {
 public:
  virtual ~EmojiPageViewDelegate() = default;

  virtual void didSelectEmoji(EmojiPageView& /*pageView*/, const QString& /*emoji*/) {}
};

#endif  // BRIXO_APP_CHAT_EMOJI_PAGE_VIEW_DELEGATE_H_
