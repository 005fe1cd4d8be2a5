#ifndef BRIXO_APP_CHAT_BXK_CHAT_VOICE_MESSAGE_VIEW_DELEGATE_H_
#define BRIXO_APP_CHAT_BXK_CHAT_VOICE_MESSAGE_VIEW_DELEGATE_H_

#include <QString>

class BXKChatVoiceMessageView;

// Hears when the user starts or stops a voice bubble.
class BXKChatVoiceMessageViewDelegate {
 public:
  virtual ~BXKChatVoiceMessageViewDelegate() = default;

  // chatVoiceMessageView:shouldPlayVoice:
  virtual void chatVoiceMessageViewShouldPlayVoice(BXKChatVoiceMessageView& /*view*/,
                                                   const QString& /*path*/) {}
  // chatVoiceMessageViewShouldStopPlaying:
  virtual void chatVoiceMessageViewShouldStopPlaying(BXKChatVoiceMessageView& /*view*/) {}
};

#endif  // BRIXO_APP_CHAT_BXK_CHAT_VOICE_MESSAGE_VIEW_DELEGATE_H_
