#ifndef BRIXO_APP_CHAT_BXK_CHAT_DATA_DELEGATE_H_
#define BRIXO_APP_CHAT_BXK_CHAT_DATA_DELEGATE_H_

#include <QString>
#include <memory>

class BXCEntity;
class BXKChatData;

// Hears of the clicks a message row's content relays, and of content that
// arrives late.
class BXKChatDataDelegate {
 public:
  virtual ~BXKChatDataDelegate() = default;

  // chatData:shouldPlayVoiceMessage:
  virtual void shouldPlayVoiceMessage(BXKChatData& /*chatData*/, const QString& /*path*/) {}
  // chatDataShouldStopPlayingVoiceMessage:
  virtual void chatDataShouldStopPlayingVoiceMessage(BXKChatData& /*chatData*/) {}
  // chatData:didSelectEntityMessage:
  virtual void didSelectEntityMessage(BXKChatData& /*chatData*/,
                                      std::shared_ptr<BXCEntity> /*entity*/) {}
  // The row's content arrived after the row (a long text laid out off the
  // GUI thread): its height and view are to be asked for again.
  virtual void chatDataDidChangeContent(BXKChatData& /*chatData*/) {}
};

#endif  // BRIXO_APP_CHAT_BXK_CHAT_DATA_DELEGATE_H_
