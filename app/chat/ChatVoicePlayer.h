#ifndef BRIXO_APP_CHAT_CHAT_VOICE_PLAYER_H_
#define BRIXO_APP_CHAT_CHAT_VOICE_PLAYER_H_

#include <QString>
#include <memory>

class BXCAudioHelper;
class BXCAudioHelperDelegate;

// The chat view's voice playback: one audio helper, made on the first play
// or stop and kept; when playback ends or fails every voice bubble stops.
class ChatVoicePlayer {
 public:
  ChatVoicePlayer();
  ~ChatVoicePlayer();
  ChatVoicePlayer(const ChatVoicePlayer&) = delete;
  ChatVoicePlayer& operator=(const ChatVoicePlayer&) = delete;

  // An empty path plays nothing.
  void play(const QString& path);
  void stop();
  // Null until the first play or stop.
  BXCAudioHelper* audioHelper() const { return audioHelper_.get(); }

 private:
  BXCAudioHelper& helper();

  std::shared_ptr<BXCAudioHelper> audioHelper_;
  // The helper holds its delegate weakly; the player keeps it.
  std::shared_ptr<BXCAudioHelperDelegate> audioBridge_;
};

#endif  // BRIXO_APP_CHAT_CHAT_VOICE_PLAYER_H_
