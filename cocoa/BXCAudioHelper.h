#ifndef BRIXO_COCOA_BXC_AUDIO_HELPER_H_
#define BRIXO_COCOA_BXC_AUDIO_HELPER_H_

#include <cstdint>
#include <memory>
#include <string>

namespace brixoios {
class AudioPipeline;
}

class BXCAudioHelper;

// What an audio helper reports, on the main thread. Every method is optional.
class BXCAudioHelperDelegate {
 public:
  virtual ~BXCAudioHelperDelegate() = default;

  // audioHelperDidFinishRecording:savePath:duration:successfully:
  // Called only when respondsToAudioHelperDidFinishRecording() says so.
  virtual void audioHelperDidFinishRecording(BXCAudioHelper& /*helper*/,
                                             const std::string& /*savePath*/, uint64_t /*duration*/,
                                             bool /*successfully*/) {}
  // Whether the method above is implemented: the helper keeps a recording's
  // AMR file whatever it holds when nobody is told about it.
  virtual bool respondsToAudioHelperDidFinishRecording() const { return false; }
  // audioHelperDidFinishedPlaying:
  virtual void audioHelperDidFinishedPlaying(BXCAudioHelper& /*helper*/) {}
  // audioPowerChanged:powerPercent:
  virtual void audioPowerChanged(BXCAudioHelper& /*helper*/, float /*powerPercent*/) {}
};

// Records the microphone into an AMR-NB file with a level meter, and plays
// AMR-NB files, over GStreamer. Used on the main thread; the pipelines and
// their bus threads end before the helper does.
class BXCAudioHelper : public std::enable_shared_from_this<BXCAudioHelper> {
 public:
  // init
  static std::shared_ptr<BXCAudioHelper> create();
  ~BXCAudioHelper();

  BXCAudioHelper(const BXCAudioHelper&) = delete;
  BXCAudioHelper& operator=(const BXCAudioHelper&) = delete;

  // recordAudioToPath:
  // The AMR file will be `path` with the extension "amr".
  void recordAudioToPath(const std::string& path);
  // pauseRecording
  void pauseRecording();
  // stopRecording
  void stopRecording();
  // cancelRecording
  void cancelRecording();

  // playAudioWithAMRPath:
  void playAudioWithAMRPath(const std::string& path);
  // playAudioWithPath:
  // Any file GStreamer can decode; the delegate hears nothing of it.
  void playAudioWithPath(const std::string& path);
  // pausePlaying
  void pausePlaying();
  // stopPlaying
  void stopPlaying();

  // convertWAVToAMRWithPath:AMRPath:
  bool convertWAVToAMRWithPath(const std::string& wavPath, const std::string& amrPath) const;
  // convertAMRToWAVWithPath:WAVPath:
  bool convertAMRToWAVWithPath(const std::string& amrPath, const std::string& wavPath) const;

  bool isRecording() const { return recorder_state_ == RecorderState::kRecording; }
  bool isPlaying() const { return player_ != nullptr && player_playing_; }

  // Seconds after which a recording stops by itself; 0 for no limit.
  double recordDuration() const { return record_duration_; }
  void setRecordDuration(double recordDuration) { record_duration_ = recordDuration; }

  // Held weakly.
  std::shared_ptr<BXCAudioHelperDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<BXCAudioHelperDelegate>& delegate) {
    delegate_ = delegate;
  }

 private:
  enum class RecorderState { kIdle, kRecording, kPaused, kStopping };

  BXCAudioHelper();

  void startMeter();
  void meterTick(uint64_t generation);
  void recordingLevel(double rms_db, double end_seconds);
  void audioRecorderDidFinishRecording();
  void reportRecording(bool converted);
  void playWithDescription(const std::string& description, const std::string& path,
                           bool tellsDelegate);
  void audioPlayerDidFinishPlaying(bool tellsDelegate);

  std::string recordWAVPath_;
  std::string playWAVPath_;
  std::unique_ptr<brixoios::AudioPipeline> recorder_;
  std::unique_ptr<brixoios::AudioPipeline> player_;
  std::string AMRSavePath_;
  double record_duration_ = 0;
  bool cancelled_recording_ = false;
  RecorderState recorder_state_ = RecorderState::kIdle;
  bool player_playing_ = false;
  double last_rms_db_ = -160;
  uint64_t meter_generation_ = 0;
  std::weak_ptr<BXCAudioHelperDelegate> delegate_;
};

#endif  // BRIXO_COCOA_BXC_AUDIO_HELPER_H_
