#ifndef BRIXO_APP_CHAT_BXK_CHAT_DATA_DELEGATE_H_
#define BRIXO_APP_CHAT_BXK_CHAT_DATA_DELEGATE_H_

#include <QString>
#include <memory>

class BXCEntity;
class BXKChatData;

// Hears of the clicks a message row's content relays.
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
};

#endif  // BRIXO_APP_CHAT_BXK_CHAT_DATA_DELEGATE_H_
