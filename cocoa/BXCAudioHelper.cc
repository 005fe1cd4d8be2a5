/*
 * Records through one GStreamer pipeline and plays through another, with temporary WAV files
 * between them and the AMR conversion. stopRecording() only asks for the end of the stream; the
 * finished event then converts the WAV, tells the delegate and deletes the WAV. An AMR file is
 * converted first and played as WAV. Pipeline events and meter ticks hold the helper weakly, so
 * one that arrives after its destruction does nothing.
 */
#include "cocoa/BXCAudioHelper.h"

#include <chrono>
#include <cmath>
#include <filesystem>

#include "cocoa/Utils/AudioPipeline.h"
#include "cocoa/Utils/WAVAMRConversion.h"
#include "core/utils/file_utils.h"
#include "core/utils/main_queue.h"
#include "core/utils/service_config.h"

namespace {

using brixoios::AudioPipeline;

constexpr std::chrono::milliseconds kMeterInterval(100);
// The level a new recording starts from. On the meter's scale it is (-160 + 115) * 0.00625 =
// -0.28125, below zero.
constexpr double kSilenceDb = -160;

std::string DataRoot() { return brixo::FileUtils::SharedFileUtils()->PreferredCachePath(); }

// The data root may not exist before the first sign-in.
void MakeDataRoot() { brixo::FileUtils::SharedFileUtils()->CreateFolderAtPath(DataRoot().c_str()); }

void RemoveFile(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

std::string OrDefault(const std::string& element, const char* fallback) {
  return element.empty() ? fallback : element;
}

// The file sink changes state at once (async=false): an asynchronous one
// left the pipeline finishing its way to playing on a thread of GStreamer's
// while a stop sent the end of the stream, and the two waited on each other
// for good.
std::string RecordingPipeline() {
  // AMR-NB takes 8000 Hz mono, so the caps make the converters deliver that whatever the source
  // offers. The level interval is in nanoseconds: 100000000 is 100 ms, the same as kMeterInterval.
  return OrDefault(brixo::ServiceConfig::Current()->audio_source(), "autoaudiosrc") +
         " ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=8000,channels=1"
         " ! level interval=100000000 ! wavenc ! filesink name=file async=false";
}

std::string PlaybackPipeline(const char* decoder) {
  return std::string("filesrc name=file ! ") + decoder + " ! audioconvert ! audioresample ! " +
         OrDefault(brixo::ServiceConfig::Current()->audio_sink(), "autoaudiosink");
}

// Level in dB to the meter's scale: 0 dB is 0.71875, -115 dB is 0, unclamped.
float PowerPercent(double rms_db) { return static_cast<float>((rms_db + 115.0) * 0.00625); }

}  // namespace

std::shared_ptr<BXCAudioHelper> BXCAudioHelper::create() {
  return std::shared_ptr<BXCAudioHelper>(new BXCAudioHelper());
}

BXCAudioHelper::BXCAudioHelper()
    : recordWAVPath_(DataRoot() + "/record_temp.wav"),
      playWAVPath_(DataRoot() + "/play_temp.wav") {}

BXCAudioHelper::~BXCAudioHelper() {
  // The pipelines go first, so neither still has a temporary file open when it is removed.
  recorder_.reset();
  player_.reset();
  RemoveFile(recordWAVPath_);
  RemoveFile(playWAVPath_);
}

void BXCAudioHelper::recordAudioToPath(const std::string& path) {
  // replace_extension() swaps only the last extension: "a/voice.wav" and "a/voice" both give
  // "a/voice.amr".
  AMRSavePath_ = std::filesystem::path(path).replace_extension("amr").string();
  recorder_.reset();
  recorder_state_ = RecorderState::kIdle;
  // Ends the tick chain of an earlier recording. With generation 1 pending and 2 current, the old
  // tick returns at once, so two chains never report together.
  ++meter_generation_;
  MakeDataRoot();

  const std::weak_ptr<BXCAudioHelper> weak = weak_from_this();
  AudioPipeline::Events events;
  events.level = [weak](double rms_db, double end_seconds) {
    if (const auto self = weak.lock()) self->recordingLevel(rms_db, end_seconds);
  };
  events.finished = [weak](bool) {
    if (const auto self = weak.lock()) self->audioRecorderDidFinishRecording();
  };
  auto recorder = AudioPipeline::Create(RecordingPipeline(), recordWAVPath_, std::move(events));
  if (!recorder || !recorder->Play()) return;
  recorder_ = std::move(recorder);
  recorder_state_ = RecorderState::kRecording;
  last_rms_db_ = kSilenceDb;
  startMeter();
  cancelled_recording_ = false;
}

void BXCAudioHelper::pauseRecording() {
  if (!isRecording()) return;
  recorder_->Pause();
  recorder_state_ = RecorderState::kPaused;
  ++meter_generation_;
}

void BXCAudioHelper::stopRecording() {
  if (!isRecording()) return;
  // Leaves kRecording at once, so a second stop sends no second end of stream and late level
  // events are dropped.
  recorder_state_ = RecorderState::kStopping;
  ++meter_generation_;
  // The recording finishes once the end of the stream is written.
  recorder_->SendEndOfStream();
}

void BXCAudioHelper::cancelRecording() {
  // Set before the stop, so the finish sees it and drops the WAV without converting or reporting
  // it.
  cancelled_recording_ = true;
  stopRecording();
}

void BXCAudioHelper::startMeter() { meterTick(meter_generation_); }

// Reports the last level and posts the next tick, so the chain keeps itself going until the
// generation moves on or the state leaves kRecording.
void BXCAudioHelper::meterTick(uint64_t generation) {
  if (generation != meter_generation_ || !isRecording()) return;
  if (const auto delegate = delegate_.lock()) {
    delegate->audioPowerChanged(*this, PowerPercent(last_rms_db_));
  }
  const std::weak_ptr<BXCAudioHelper> weak = weak_from_this();
  brixo::MainQueue::PostAfter(kMeterInterval, [weak, generation] {
    if (const auto self = weak.lock()) self->meterTick(generation);
  });
}

void BXCAudioHelper::recordingLevel(double rms_db, double end_seconds) {
  if (!isRecording()) return;
  last_rms_db_ = rms_db;
  // The limit is checked only as levels arrive, so with 60 seconds set the recording stops at the
  // first level that ends at 60 or later.
  if (record_duration_ > 0 && end_seconds >= record_duration_) stopRecording();
}

void BXCAudioHelper::audioRecorderDidFinishRecording() {
  ++meter_generation_;
  // The pipeline goes and the state turns idle before the file is read and the delegate called, so
  // a delegate that asks isRecording() gets false.
  recorder_.reset();
  recorder_state_ = RecorderState::kIdle;
  if (cancelled_recording_) {
    cancelled_recording_ = false;
  } else {
    reportRecording(convertWAVToAMRWithPath(recordWAVPath_, AMRSavePath_));
  }
  RemoveFile(recordWAVPath_);
}

void BXCAudioHelper::reportRecording(bool converted) {
  const auto delegate = delegate_.lock();
  if (!delegate || !delegate->respondsToAudioHelperDidFinishRecording()) return;
  const double seconds = ReadWAVEFileDuration(recordWAVPath_.c_str());
  // The duration is rounded up to whole seconds: 2.1 becomes 3.
  delegate->audioHelperDidFinishRecording(*this, AMRSavePath_,
                                          static_cast<uint64_t>(std::ceil(seconds)), converted);
  // A failed or empty recording leaves no AMR file, but it is removed only after the delegate has
  // been told.
  if (!converted || seconds == 0) RemoveFile(AMRSavePath_);
}

void BXCAudioHelper::playAudioWithAMRPath(const std::string& path) {
  MakeDataRoot();
  if (convertAMRToWAVWithPath(path, playWAVPath_)) {
    playWithDescription(PlaybackPipeline("wavparse"), playWAVPath_, true);
    return;
  }
  // A file that cannot be converted counts as played to the end: the delegate is told at once,
  // within this call.
  player_.reset();
  if (const auto delegate = delegate_.lock()) delegate->audioHelperDidFinishedPlaying(*this);
}

void BXCAudioHelper::playAudioWithPath(const std::string& path) {
  playWithDescription(PlaybackPipeline("decodebin"), path, false);
}

void BXCAudioHelper::playWithDescription(const std::string& description, const std::string& path,
                                         bool tellsDelegate) {
  // A replaced player ends without a word.
  player_.reset();
  const std::weak_ptr<BXCAudioHelper> weak = weak_from_this();
  AudioPipeline::Events events;
  // tellsDelegate travels with the player, so playAudioWithPath() stays silent while
  // playAudioWithAMRPath() reports its end.
  events.finished = [weak, tellsDelegate](bool) {
    if (const auto self = weak.lock()) self->audioPlayerDidFinishPlaying(tellsDelegate);
  };
  auto player = AudioPipeline::Create(description, path, std::move(events));
  if (!player || !player->Play()) return;
  player_ = std::move(player);
  player_playing_ = true;
}

void BXCAudioHelper::audioPlayerDidFinishPlaying(bool tellsDelegate) {
  player_.reset();
  if (!tellsDelegate) return;
  if (const auto delegate = delegate_.lock()) delegate->audioHelperDidFinishedPlaying(*this);
}

void BXCAudioHelper::pausePlaying() {
  if (!isPlaying()) return;
  player_->Pause();
  player_playing_ = false;
}

void BXCAudioHelper::stopPlaying() {
  if (isPlaying()) player_.reset();
}

bool BXCAudioHelper::convertWAVToAMRWithPath(const std::string& wavPath,
                                             const std::string& amrPath) const {
  return EncodeWAVEFileToAMRFile(wavPath.c_str(), amrPath.c_str(), 1, 16) > 0;
}

bool BXCAudioHelper::convertAMRToWAVWithPath(const std::string& amrPath,
                                             const std::string& wavPath) const {
  return DecodeAMRFileToWAVEFile(amrPath.c_str(), wavPath.c_str()) > 0;
}
