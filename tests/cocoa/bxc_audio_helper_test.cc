/*
 * Drives the audio helper through recording and playback with GStreamer test elements in place of
 * a microphone and a speaker. The fixture installs a service configuration naming these elements
 * before each test and puts the plain one back afterwards. The helper reports to a delegate that
 * only stores what it hears, and the tests run the main queue until the stored results meet a
 * condition or a scaled deadline passes. Checks that nothing happens run the queue for a fixed
 * time instead. The recorder's temporary WAV file is examined inside the finish callback, since
 * the tests expect it to be gone afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "cocoa/BXCAudioHelper.h"
#include "cocoa/Utils/WAVAMRConversion.h"
#include "core/utils/file_utils.h"
#include "core/utils/main_queue.h"
#include "core/utils/service_config.h"
#include "support/test_environment.h"
#include "support/time_scale.h"

namespace brixo::test {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

// A live source delivers samples at the pace of the clock, so a recording of one second takes
// about a second.
constexpr char kSource[] = "audiotestsrc is-live=true freq=440 volume=0.5";
// With sync the sink consumes buffers by their timestamps; without it a tone would end at once and
// the playback times below would mean nothing.
constexpr char kSink[] = "fakesink sync=true";

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

uint32_t LE32(const Bytes& bytes, size_t at) {
  // The top byte is made unsigned before the shift, since as an int it would run into the sign bit
  // from 0x80 on. The caller makes sure that four bytes are there.
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

uint16_t LE16(const Bytes& bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

std::string DataRoot() { return FileUtils::SharedFileUtils()->PreferredCachePath(); }
std::string RecordWav() { return DataRoot() + "/record_temp.wav"; }
std::string PlayWav() { return DataRoot() + "/play_temp.wav"; }

// What the recorder wrote, read while the delegate is told.
struct WavFacts {
  size_t file_size = 0;
  uint32_t riff_size = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t bits = 0;
  uint32_t data_size = 0;
};

WavFacts ReadWavFacts(const std::string& path) {
  const Bytes wav = ReadFile(path);
  WavFacts facts;
  facts.file_size = wav.size();
  // Below the 44 bytes of a plain WAV header the fixed offsets could lie past the end, so only the
  // file size is filled in.
  if (wav.size() < 44) return facts;
  facts.riff_size = LE32(wav, 4);
  facts.channels = LE16(wav, 22);
  facts.rate = LE32(wav, 24);
  facts.bits = LE16(wav, 34);
  // Chunks start after the 12 bytes of RIFF tag, size and WAVE tag. Each step skips the 8-byte
  // chunk header and its content: a 16-byte format chunk at 12 leads to 12 + 8 + 16 = 36.
  for (size_t at = 12; at + 8 <= wav.size(); at += 8 + LE32(wav, at + 4)) {
    if (std::string(wav.begin() + at, wav.begin() + at + 4) == "data") {
      facts.data_size = LE32(wav, at + 4);
      break;
    }
  }
  return facts;
}

// Keeps the reports in the order they come. The thread flag starts true and stays false after the
// first callback that arrives off the main thread, so one check at the end of a test covers them
// all.
class Delegate : public BXCAudioHelperDelegate {
 public:
  struct Finish {
    std::string path;
    uint64_t duration;
    bool successfully;
    WavFacts wav;
  };

  explicit Delegate(bool responds = true) : responds_(responds) {}

  void audioHelperDidFinishRecording(BXCAudioHelper&, const std::string& savePath,
                                     uint64_t duration, bool successfully) override {
    on_main_thread = on_main_thread && MainQueue::IsMainThread();
    finishes.push_back({savePath, duration, successfully, ReadWavFacts(RecordWav())});
  }
  bool respondsToAudioHelperDidFinishRecording() const override { return responds_; }
  void audioHelperDidFinishedPlaying(BXCAudioHelper&) override {
    on_main_thread = on_main_thread && MainQueue::IsMainThread();
    ++played;
  }
  void audioPowerChanged(BXCAudioHelper&, float powerPercent) override {
    on_main_thread = on_main_thread && MainQueue::IsMainThread();
    powers.push_back(powerPercent);
  }

  std::vector<Finish> finishes;
  std::vector<float> powers;
  int played = 0;
  bool on_main_thread = true;

 private:
  // False makes the delegate say it does not take the finish report, while it would still record
  // one that came.
  const bool responds_;
};

class BXCAudioHelperTest : public testing::Test {
 protected:
  void SetUp() override { UseDevices(kSource, kSink); }
  void TearDown() override { ServiceConfig::Install(TestServiceConfig()); }

  static void UseDevices(const std::string& source, const std::string& sink) {
    // Works on a copy, so the settings made here do not leak into the configuration that TearDown
    // installs again.
    auto config = std::make_shared<ServiceConfig>(*TestServiceConfig());
    config->Set("audio_source", source, "test");
    config->Set("audio_sink", sink, "test");
    ServiceConfig::Install(config);
  }

  // An AMR file of a 440 Hz tone.
  std::string MakeAmr(const std::string& name, double seconds) {
    const auto samples = static_cast<uint32_t>(seconds * 8000);
    Bytes wav;
    // Writes the lowest `size` bytes of the value, least significant first: 8000 in four bytes
    // becomes 40 1F 00 00.
    auto put = [&wav](uint32_t value, int size) {
      for (int i = 0; i < size; ++i) wav.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    auto text = [&wav](const char* chars) { wav.insert(wav.end(), chars, chars + 4); };
    text("RIFF");
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36 header bytes plus the
    // samples, so one second gives 36 + 16000 = 16036.
    put(36 + samples * 2, 4);
    text("WAVE");
    text("fmt ");
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(8000, 4);
    put(16000, 4);
    put(2, 2);
    put(16, 2);
    text("data");
    put(samples * 2, 4);
    for (uint32_t i = 0; i < samples; ++i) {
      // The cast keeps the two's complement bits of negative samples, so -1 is written as FF FF.
      put(static_cast<uint16_t>(
              std::lround(10000 * std::sin(2 * std::numbers::pi * 440 * i / 8000))),
          2);
    }
    const std::string wav_path = dir_ + "/" + name + ".wav";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the encoder opens it.
    std::ofstream(wav_path, std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    const std::string amr = dir_ + "/" + name + ".amr";
    // An EXPECT, because ASSERT macros cannot be used in a function that returns a value.
    EXPECT_GT(EncodeWAVEFileToAMRFile(wav_path.c_str(), amr.c_str(), 1, 16), 0);
    return amr;
  }

  const std::string dir_ = MakeTempDir("audio");
  std::shared_ptr<BXCAudioHelper> helper_ = BXCAudioHelper::create();
  std::shared_ptr<Delegate> delegate_ = std::make_shared<Delegate>();
};

TEST_F(BXCAudioHelperTest, RecordsOneSecondIntoAnAmrFileWithAMeter) {
  helper_->setDelegate(delegate_);
  helper_->setRecordDuration(1.0);
  helper_->recordAudioToPath(dir_ + "/voice.caf");
  ASSERT_TRUE(helper_->isRecording());
  ASSERT_TRUE(
      MainQueue::RunUntil([&] { return !delegate_->finishes.empty(); }, Scaled(kExpectedWait)));

  const Delegate::Finish& finish = delegate_->finishes[0];
  // The recording goes to an .amr file whatever extension was asked for; the path without one in
  // the next test gets it added.
  EXPECT_EQ(finish.path, dir_ + "/voice.amr");
  EXPECT_TRUE(finish.successfully);
  EXPECT_EQ(finish.wav.channels, 1);
  EXPECT_EQ(finish.wav.rate, 8000u);
  EXPECT_EQ(finish.wav.bits, 16);
  // A second of 8 kHz 16-bit samples; the stop comes a moment late, later
  // still on a busy machine.
  EXPECT_GE(finish.wav.data_size, 16000u - 1600u);
  // 1600 bytes are a tenth of a second; only this upper bound widens with the time scale.
  EXPECT_LE(finish.wav.data_size, 16000u + static_cast<uint32_t>(1600 * TimeScale()));
  EXPECT_EQ(finish.wav.riff_size, finish.wav.file_size - 8);
  // The duration is in whole seconds, rounded up: 16000 bytes give 1 and 16001 give 2.
  EXPECT_EQ(finish.duration, (finish.wav.data_size + 15999) / 16000);
  EXPECT_TRUE(Exists(finish.path));
  EXPECT_FALSE(Exists(RecordWav()));
  EXPECT_FALSE(helper_->isRecording());

  // Ticks before the first level report show silence (-160 dB).
  const std::vector<float>& powers = delegate_->powers;
  // Reported powers are not decibels: silence comes out below zero, so the first positive value
  // marks the first real level.
  const auto first_level =
      std::find_if(powers.begin(), powers.end(), [](float power) { return power > 0; });
  for (auto power = powers.begin(); power != first_level; ++power) {
    EXPECT_FLOAT_EQ(*power, -0.28125f);
  }
  // Guards the loop below, which would pass without checking anything if no level had been
  // reported.
  ASSERT_GE(powers.end() - first_level, 3);
  for (auto power = first_level; power != powers.end(); ++power) EXPECT_NEAR(*power, 0.66, 0.02);
  EXPECT_TRUE(delegate_->on_main_thread);
}

TEST_F(BXCAudioHelperTest, StopCancelPauseAndShortRecordings) {
  helper_->setDelegate(delegate_);
  helper_->recordAudioToPath(dir_ + "/cancelled.amr");
  // Two meter ticks show that the recording is really under way before it is cancelled.
  ASSERT_TRUE(
      MainQueue::RunUntil([&] { return delegate_->powers.size() >= 2; }, Scaled(kExpectedWait)));
  helper_->cancelRecording();
  ASSERT_TRUE(MainQueue::RunUntil([&] { return !Exists(RecordWav()); }, Scaled(kExpectedWait)));
  EXPECT_TRUE(delegate_->finishes.empty());
  EXPECT_FALSE(Exists(dir_ + "/cancelled.amr"));

  // The next recording is not cancelled.
  helper_->setRecordDuration(0.3);
  helper_->recordAudioToPath(dir_ + "/short");
  ASSERT_TRUE(
      MainQueue::RunUntil([&] { return !delegate_->finishes.empty(); }, Scaled(kExpectedWait)));
  // About 0.3 seconds are some 4800 bytes, which round up to one second.
  EXPECT_EQ(delegate_->finishes[0].duration, 1u);
  EXPECT_TRUE(delegate_->finishes[0].successfully);
  EXPECT_TRUE(Exists(dir_ + "/short.amr"));

  // A paused recorder is not recording, so stopping it does nothing.
  helper_->setRecordDuration(0);
  helper_->recordAudioToPath(dir_ + "/paused.amr");
  ASSERT_TRUE(helper_->isRecording());
  helper_->pauseRecording();
  EXPECT_FALSE(helper_->isRecording());
  const size_t ticks = delegate_->powers.size();
  helper_->stopRecording();
  // The condition is never true, so the queue runs for the whole time and a late finish report or
  // meter tick would be noticed.
  MainQueue::RunUntil([] { return false; }, Scaled(500ms));
  EXPECT_EQ(delegate_->finishes.size(), 1u);
  EXPECT_EQ(delegate_->powers.size(), ticks);

  // Stopping a running recorder finishes it with a complete header.
  helper_->recordAudioToPath(dir_ + "/stopped.amr");
  // Powers pile up over the recordings of this test, so new ticks are counted from the number seen
  // before.
  ASSERT_TRUE(MainQueue::RunUntil([&] { return delegate_->powers.size() >= ticks + 3; },
                                  Scaled(kExpectedWait)));
  helper_->stopRecording();
  // The short recording gave the first report and the cancelled and paused ones gave none, so this
  // is the second.
  ASSERT_TRUE(
      MainQueue::RunUntil([&] { return delegate_->finishes.size() == 2; }, Scaled(kExpectedWait)));
  EXPECT_TRUE(delegate_->finishes[1].successfully);
  EXPECT_GT(delegate_->finishes[1].wav.data_size, 0u);
  EXPECT_EQ(delegate_->finishes[1].wav.riff_size, delegate_->finishes[1].wav.file_size - 8);
}

TEST_F(BXCAudioHelperTest, WhatHappensWithoutAListeningDelegateOrADevice) {
  const auto silent = std::make_shared<Delegate>(false);
  helper_->setDelegate(silent);
  helper_->setRecordDuration(0.3);
  helper_->recordAudioToPath(dir_ + "/kept.amr");
  // No finish report will come to wait for, so the end is seen from the recorder's state and the
  // removal of its temporary file.
  ASSERT_TRUE(MainQueue::RunUntil([&] { return !helper_->isRecording() && !Exists(RecordWav()); },
                                  Scaled(kExpectedWait)));
  // An AMR file begins with a six-byte magic, so a longer one holds at least some audio data.
  EXPECT_GT(ReadFile(dir_ + "/kept.amr").size(), 6u);
  EXPECT_TRUE(silent->finishes.empty());

  // No such element exists, so the recording must fail to start and leave neither a report nor a
  // file.
  UseDevices("nosuchaudiosource", kSink);
  helper_->setDelegate(delegate_);
  helper_->recordAudioToPath(dir_ + "/nothing.amr");
  EXPECT_FALSE(helper_->isRecording());
  MainQueue::RunUntil([] { return false; }, Scaled(300ms));
  EXPECT_TRUE(delegate_->finishes.empty());
  EXPECT_FALSE(Exists(dir_ + "/nothing.amr"));
}

TEST_F(BXCAudioHelperTest, PlaysAmrFilesAndReportsTheirEnd) {
  helper_->setDelegate(delegate_);
  const std::string amr = MakeAmr("tone", 0.6);
  const auto started = std::chrono::steady_clock::now();
  helper_->playAudioWithAMRPath(amr);
  EXPECT_TRUE(helper_->isPlaying());
  ASSERT_TRUE(MainQueue::RunUntil([&] { return delegate_->played == 1; }, Scaled(kExpectedWait)));
  // The lower bound sits a little under the 0.6 seconds of the tone and is not scaled, because a
  // slow machine only makes playback longer.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 500ms);
  EXPECT_FALSE(helper_->isPlaying());
  EXPECT_TRUE(delegate_->on_main_thread);

  // A file without the AMR magic is reported at once.
  const std::string bogus = dir_ + "/bogus.amr";
  std::ofstream(bogus) << "not audio";
  helper_->playAudioWithAMRPath(bogus);
  // Checked without running the queue in between: the report has to come from within the call
  // itself.
  EXPECT_EQ(delegate_->played, 2);

  // A second playback replaces the first, which ends without a word.
  helper_->playAudioWithAMRPath(MakeAmr("long", 1.0));
  helper_->playAudioWithAMRPath(MakeAmr("short", 0.2));
  ASSERT_TRUE(MainQueue::RunUntil([&] { return delegate_->played == 3; }, Scaled(kExpectedWait)));
  // Runs longer than the one-second file that was replaced, so its end would be counted here if it
  // were still playing.
  MainQueue::RunUntil([] { return false; }, Scaled(1200ms));
  EXPECT_EQ(delegate_->played, 3);

  // Stopping tells nobody; other files play through the decoder, unreported.
  helper_->playAudioWithAMRPath(amr);
  helper_->stopPlaying();
  EXPECT_FALSE(helper_->isPlaying());
  // This WAV was left behind by MakeAmr when it built the tone at the top of the test.
  helper_->playAudioWithPath(dir_ + "/tone.wav");
  EXPECT_TRUE(helper_->isPlaying());
  ASSERT_TRUE(MainQueue::RunUntil([&] { return !helper_->isPlaying(); }, Scaled(kExpectedWait)));
  EXPECT_EQ(delegate_->played, 3);
}

TEST_F(BXCAudioHelperTest, ReleasingTheHelperEndsEverythingAndRemovesBothWavFiles) {
  helper_->setDelegate(delegate_);
  helper_->playAudioWithAMRPath(MakeAmr("tone", 1.0));
  helper_->recordAudioToPath(dir_ + "/voice.amr");
  ASSERT_TRUE(
      MainQueue::RunUntil([&] { return delegate_->powers.size() >= 2; }, Scaled(kExpectedWait)));
  ASSERT_TRUE(Exists(PlayWav()));
  ASSERT_TRUE(Exists(RecordWav()));

  // Both files must be gone when the reset returns, as the queue does not run before the checks.
  helper_.reset();
  EXPECT_FALSE(Exists(PlayWav()));
  EXPECT_FALSE(Exists(RecordWav()));
  // Outlasts the one-second tone, so a report from playback that survived the helper would arrive
  // in this time.
  MainQueue::RunUntil([] { return false; }, Scaled(1200ms));
  EXPECT_EQ(delegate_->played, 0);
  EXPECT_TRUE(delegate_->finishes.empty());
}

}  // namespace
}  // namespace brixo::test
