/*
 * Plays and stops voice messages through one lazily made audio helper. The end of playback comes
 * back through AudioBridge as a notification on the screen notification center.
 */
#include "app/chat/ChatVoicePlayer.h"

#include "app/chat/BXKChatVoiceMessageView.h"
#include "app/kit/ScreenNotificationCenter.h"
#include "cocoa/BXCAudioHelper.h"

namespace {

// The chat view records nothing; the limit only matches the composer's.
constexpr double kRecordDuration = 59.1;

// Has no state and names no path, so listeners cannot tell from the post which message ended.
class AudioBridge : public BXCAudioHelperDelegate {
 public:
  void audioHelperDidFinishedPlaying(BXCAudioHelper& /*helper*/) override {
    ScreenNotificationCenter::defaultCenter().post(kBXKChatVoiceMessageViewStopAnimating);
  }
};

}  // namespace

ChatVoicePlayer::ChatVoicePlayer() : audioBridge_(std::make_shared<AudioBridge>()) {}

ChatVoicePlayer::~ChatVoicePlayer() = default;

BXCAudioHelper& ChatVoicePlayer::helper() {
  // Delegate and duration are set before the helper is first handed out.
  if (!audioHelper_) {
    audioHelper_ = BXCAudioHelper::create();
    audioHelper_->setDelegate(audioBridge_);
    audioHelper_->setRecordDuration(kRecordDuration);
  }
  return *audioHelper_;
}

void ChatVoicePlayer::play(const QString& path) {
  BXCAudioHelper& audio = helper();
  if (!path.isEmpty()) audio.playAudioWithAMRPath(path.toStdString());
}

void ChatVoicePlayer::stop() { helper().stopPlaying(); }
