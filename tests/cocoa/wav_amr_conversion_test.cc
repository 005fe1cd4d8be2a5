/*
 * Tests the WAV and AMR converters through real files in a temporary directory. Helpers synthesize
 * samples, wrap them in a WAV header of a chosen shape and write them out; the converter then runs
 * on the path, and the tests judge its returned frame count and the bytes it wrote. The arithmetic
 * rests on one frame being 160 samples at 8000 Hz, or 20 ms: 320 bytes of 16-bit PCM against 32
 * bytes of AMR in mode 7. Failure shows as a count of 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "cocoa/Utils/WAVAMRConversion.h"
#include "support/test_environment.h"

namespace brixo::test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kRate = 8000;
constexpr int kFrameSamples = 160;
constexpr int kFrameBytes = 320;
// Mode 7 shifted left by 3, plus the quality bit 0x04: 56 + 4 = 0x3C.
constexpr uint8_t kMode7Header = 0x3C;

void PutLE(Bytes* out, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutText(Bytes* out, const std::string& text) {
  out->insert(out->end(), text.begin(), text.end());
}

uint32_t LE32(const Bytes& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

// A file that cannot be opened yields an empty vector, not an error, so callers see a missing
// output as a wrong size.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

std::vector<int16_t> Sine(double seconds, double hertz, double amplitude) {
  // Rounds so that a product a hair below a whole number, as 5.12 * 8000 could be, doesn't lose a
  // sample and with it the last frame.
  std::vector<int16_t> samples(static_cast<size_t>(std::lround(seconds * kRate)));
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(
        std::lround(amplitude * 32767 * std::sin(2 * std::numbers::pi * hertz * i / kRate)));
  }
  return samples;
}

struct WavLayout {
  int channels = 1;
  int bits = 16;
  uint32_t fmt_size = 16;
  bool with_data = true;
  Bytes chunk_before_data;  // a whole extra chunk, header included
};

WavLayout Format(int channels, int bits) {
  WavLayout layout;
  layout.channels = channels;
  layout.bits = bits;
  return layout;
}

WavLayout FmtSize(uint32_t size) {
  WavLayout layout;
  layout.fmt_size = size;
  return layout;
}

WavLayout ChunkBeforeData(const Bytes& chunk) {
  WavLayout layout;
  layout.chunk_before_data = chunk;
  return layout;
}

WavLayout WithoutData() {
  WavLayout layout;
  layout.with_data = false;
  return layout;
}

// A WAV file of `layout` whose data are the given bytes.
Bytes MakeWav(const WavLayout& layout, const Bytes& data) {
  Bytes body;
  PutText(&body, "WAVEfmt ");
  PutLE(&body, layout.fmt_size, 4);
  PutLE(&body, 1, 2);
  PutLE(&body, static_cast<uint32_t>(layout.channels), 2);
  PutLE(&body, kRate, 4);
  PutLE(&body, static_cast<uint32_t>(kRate * layout.channels * layout.bits / 8), 4);
  PutLE(&body, static_cast<uint32_t>(layout.channels * layout.bits / 8), 2);
  PutLE(&body, static_cast<uint32_t>(layout.bits), 2);
  // The six fields above take 16 bytes. A larger fmt chunk gets zeros behind them, two for a size
  // of 18; a size below 16 would cut into the fields, so layouts must not ask for one.
  body.resize(body.size() + layout.fmt_size - 16);
  body.insert(body.end(), layout.chunk_before_data.begin(), layout.chunk_before_data.end());
  if (layout.with_data) {
    PutText(&body, "data");
    PutLE(&body, static_cast<uint32_t>(data.size()), 4);
    body.insert(body.end(), data.begin(), data.end());
  }
  Bytes file;
  PutText(&file, "RIFF");
  PutLE(&file, static_cast<uint32_t>(body.size()), 4);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

Bytes Pcm16(const std::vector<int16_t>& samples) {
  Bytes data;
  for (int16_t sample : samples) PutLE(&data, static_cast<uint16_t>(sample), 2);
  return data;
}

std::vector<int16_t> SamplesOfWav(const Bytes& wav, size_t header) {
  std::vector<int16_t> samples;
  for (size_t at = header; at + 1 < wav.size(); at += 2) {
    samples.push_back(static_cast<int16_t>(wav[at] | wav[at + 1] << 8));
  }
  return samples;
}

double Rms(const std::vector<int16_t>& samples, size_t from) {
  double sum = 0;
  for (size_t i = from; i < samples.size(); ++i) sum += double(samples[i]) * samples[i];
  return std::sqrt(sum / double(samples.size() - from));
}

// RMS of the one frequency component, by the Goertzel recurrence.
double GoertzelRms(const std::vector<int16_t>& samples, size_t from, double hertz) {
  const double coefficient = 2 * std::cos(2 * std::numbers::pi * hertz / kRate);
  double previous = 0, before = 0;
  for (size_t i = from; i < samples.size(); ++i) {
    const double current = samples[i] + coefficient * previous - before;
    before = previous;
    previous = current;
  }
  const double power = previous * previous + before * before - coefficient * previous * before;
  const double count = double(samples.size() - from);
  // For a sine of amplitude A over N samples the square root of the power is about A * N / 2.
  // Multiplying by 2 / N gives A back, and dividing by the root of 2 turns the peak into an RMS
  // comparable with Rms().
  return std::sqrt(power) * 2 / count / std::sqrt(2.0);
}

double Decibels(double ratio) { return 20 * std::log10(ratio); }

class WavAmrConversionTest : public testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::string WriteWav(const std::string& name, const WavLayout& layout, const Bytes& data) {
    WriteFile(Path(name), MakeWav(layout, data));
    return Path(name);
  }

  std::string WriteAmr(const std::string& name, const Bytes& frames, bool magic = true) {
    Bytes file;
    if (magic) PutText(&file, "#!AMR\n");
    file.insert(file.end(), frames.begin(), frames.end());
    WriteFile(Path(name), file);
    return Path(name);
  }

  // Encodes a WAV of the given layout and returns the AMR bytes.
  Bytes Encode(const WavLayout& layout, const Bytes& data, int* frames) {
    const std::string wav = WriteWav("in.wav", layout, data);
    *frames =
        EncodeWAVEFileToAMRFile(wav.c_str(), Path("out.amr").c_str(), layout.channels, layout.bits);
    return ReadFile(Path("out.amr"));
  }

  const std::string dir_ = MakeTempDir("conversion");
};

TEST_F(WavAmrConversionTest, SineRoundTripKeepsItsToneAndLevel) {
  const std::vector<int16_t> tone = Sine(5.12, 440, 0.5);
  const std::string wav = WriteWav("tone.wav", {}, Pcm16(tone));
  const std::string amr = Path("tone.amr");

  // 5.12 s at 8000 Hz is 40960 samples, or 256 frames of 160. The file is then 6 bytes of magic
  // plus 256 * 32, hence 8198.
  ASSERT_EQ(EncodeWAVEFileToAMRFile(wav.c_str(), amr.c_str(), 1, 16), 256);
  const Bytes encoded = ReadFile(amr);
  ASSERT_EQ(encoded.size(), 8198u);
  EXPECT_EQ(std::string(encoded.begin(), encoded.begin() + 6), "#!AMR\n");
  for (size_t at = 6; at < encoded.size(); at += 32) ASSERT_EQ(encoded[at], kMode7Header) << at;

  const std::string decoded_path = Path("decoded.wav");
  ASSERT_EQ(DecodeAMRFileToWAVEFile(amr.c_str(), decoded_path.c_str()), 256);
  const Bytes decoded = ReadFile(decoded_path);
  // The decoder's header is 48 bytes, not the 44 that MakeWav writes by default, so the data
  // length sits at offset 44 and the samples start at 48.
  ASSERT_EQ(decoded.size(), 48u + 320u * 256u);
  EXPECT_EQ(std::string(decoded.begin(), decoded.begin() + 4), "RIFF");
  EXPECT_EQ(LE32(decoded, 4), 40u + 320u * 256u);
  EXPECT_EQ(LE32(decoded, 24), 8000u);
  EXPECT_EQ(LE32(decoded, 44), 320u * 256u);
  EXPECT_NEAR(ReadWAVEFileDuration(decoded_path.c_str()), 5.12, 1e-9);

  // Skip the codec's start-up frames.
  const size_t from = 10 * kFrameSamples;
  const std::vector<int16_t> samples = SamplesOfWav(decoded, 48);
  const double rms = Rms(samples, from);
  // The codec is lossy, so single samples aren't compared. 3 dB allows an RMS ratio from about
  // 0.71 to 1.41, and the next check demands that over 90% of the level sits at 440 Hz, which
  // noise of equal loudness would fail.
  EXPECT_LT(std::abs(Decibels(rms / Rms(tone, from))), 3.0);
  EXPECT_GT(GoertzelRms(samples, from, 440) / rms, 0.9);
}

TEST_F(WavAmrConversionTest, InputFormatsAndLayoutsThatEncode) {
  const std::vector<int16_t> tone = Sine(0.1, 440, 0.3);  // five frames
  Bytes stereo16, mono8, stereo8;
  for (int16_t sample : tone) {
    PutLE(&stereo16, static_cast<uint16_t>(sample), 2);
    PutLE(&stereo16, static_cast<uint16_t>(sample), 2);
    // 8-bit WAV samples are unsigned around 128: a peak of about 9830 becomes 128 + 38 = 166.
    mono8.push_back(static_cast<uint8_t>(128 + sample / 256));
    stereo8.push_back(static_cast<uint8_t>(128 + sample / 256));
    stereo8.push_back(0);
  }
  Bytes list_chunk;
  PutText(&list_chunk, "LIST");
  // Declares 3 bytes though 4 follow: a chunk's size omits its padding. A reader that skips just 3
  // would look for "data" one byte early.
  PutLE(&list_chunk, 3, 4);
  PutText(&list_chunk, "abc");
  list_chunk.push_back(0);  // padding to an even size

  const struct {
    const char* name;
    WavLayout layout;
    Bytes data;
  } cases[] = {
      {"mono 16", {}, Pcm16(tone)},
      {"stereo 16", Format(2, 16), stereo16},
      {"mono 8", Format(1, 8), mono8},
      {"stereo 8", Format(2, 8), stereo8},
      {"fmt of 18 bytes", FmtSize(18), Pcm16(tone)},
      {"fmt of 20 bytes", FmtSize(20), Pcm16(tone)},
      {"odd chunk before data", ChunkBeforeData(list_chunk), Pcm16(tone)},
  };
  int frames = 0;
  const Bytes reference = Encode({}, Pcm16(tone), &frames);
  ASSERT_EQ(frames, 5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes encoded = Encode(c.layout, c.data, &frames);
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(encoded.size(), 6u + 5u * 32u);
    // The mono 16-bit cases differ from the reference in header layout at most, so their output
    // must match it byte for byte; the others are held to frame count and size.
    if (c.layout.bits == 16 && c.layout.channels == 1) {
      EXPECT_EQ(encoded, reference);
    }
  }
}

TEST_F(WavAmrConversionTest, InputThatEncodesNothing) {
  const Bytes one_and_a_half_frames(kFrameBytes * 3 / 2, 0);
  int frames = -1;

  Encode({}, one_and_a_half_frames, &frames);
  EXPECT_EQ(frames, 1) << "a last partial frame is dropped";
  Encode(WithoutData(), {}, &frames);
  EXPECT_EQ(frames, 0) << "no data chunk";
  // Enough data for one whole frame of three channels, 160 * 3 * 2 = 960 bytes, so the 0 comes
  // from the channel count and not from a short input.
  Encode(Format(3, 16), Bytes(kFrameBytes * 3, 0), &frames);
  EXPECT_EQ(frames, 0) << "three channels";
  Encode(Format(1, 24), Bytes(kFrameBytes * 2, 0), &frames);
  EXPECT_EQ(frames, 0) << "24 bits";

  Bytes huge_chunk;
  PutText(&huge_chunk, "junk");
  // The largest 32-bit size: added to a 32-bit position it would wrap around. A valid data chunk
  // of one frame stands right behind, and must not be reached.
  PutLE(&huge_chunk, 0xFFFFFFFFu, 4);
  Encode(ChunkBeforeData(huge_chunk), Bytes(kFrameBytes, 0), &frames);
  EXPECT_EQ(frames, 0) << "a chunk larger than the file";

  WriteFile(Path("empty.wav"), {});
  EXPECT_EQ(EncodeWAVEFileToAMRFile(Path("empty.wav").c_str(), Path("e.amr").c_str(), 1, 16), 0);
  EXPECT_EQ(EncodeWAVEFileToAMRFile(Path("missing.wav").c_str(), Path("m.amr").c_str(), 1, 16), 0);
  const std::string wav = WriteWav("ok.wav", {}, Bytes(kFrameBytes, 0));
  EXPECT_EQ(EncodeWAVEFileToAMRFile(wav.c_str(), Path("no/such/dir.amr").c_str(), 1, 16), 0);
}

TEST_F(WavAmrConversionTest, DecodingOddAmrFiles) {
  // The filler bytes differ from the mode 7 header, so no payload byte can pass for the start of a
  // frame.
  Bytes frame_a(32, 0x11), frame_b(32, 0x22);
  frame_a[0] = frame_b[0] = kMode7Header;
  Bytes mode0_frame(13, 0x11);
  mode0_frame[0] = 0x04;  // mode 0 with the quality bit

  Bytes mixed = frame_a;
  // The 13-byte frame sits between two of 32 bytes. Expected are 2 frames: the decoder must find
  // frame_b again by the header it saw first, without counting the mode 0 frame.
  mixed.insert(mixed.end(), mode0_frame.begin(), mode0_frame.end());
  mixed.insert(mixed.end(), frame_b.begin(), frame_b.end());
  Bytes truncated = frame_a;
  truncated.insert(truncated.end(), frame_b.begin(), frame_b.begin() + 20);
  // 0x4C is 9 * 8 + 4, mode 9 with the quality bit, for which the frame size is 0.
  const Bytes mode9 = {0x4C, 1, 2, 3};

  const struct {
    const char* name;
    Bytes frames;
    bool magic;
    int expected_frames;
  } cases[] = {
      {"magic alone decodes one silent frame", {}, true, 1},
      {"after a mode change only first-header frames", mixed, true, 2},
      {"a truncated last frame is dropped", truncated, true, 1},
      {"no magic", frame_a, false, 0},
      {"first header of mode 9", mode9, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string amr = WriteAmr("in.amr", c.frames, c.magic);
    const std::string wav = Path("out.wav");
    // An output left by the case before must not be able to satisfy the size checks.
    std::remove(wav.c_str());
    EXPECT_EQ(DecodeAMRFileToWAVEFile(amr.c_str(), wav.c_str()), c.expected_frames);
    if (c.expected_frames > 0) {
      const Bytes decoded = ReadFile(wav);
      EXPECT_EQ(decoded.size(), 48u + 320u * c.expected_frames);
      EXPECT_EQ(LE32(decoded, 4), 40u + 320u * c.expected_frames);
    }
  }
  WriteFile(Path("empty.amr"), {});
  EXPECT_EQ(DecodeAMRFileToWAVEFile(Path("empty.amr").c_str(), Path("x.wav").c_str()), 0);
  EXPECT_EQ(DecodeAMRFileToWAVEFile(Path("missing.amr").c_str(), Path("x.wav").c_str()), 0);
  const std::string amr = WriteAmr("ok.amr", frame_a);
  EXPECT_EQ(DecodeAMRFileToWAVEFile(amr.c_str(), Path("no/such/dir.wav").c_str()), 0);
}

TEST_F(WavAmrConversionTest, FrameSizesAndNonAsciiPaths) {
  // Sizes include the header byte; mode 7 gives 32, the step used above. Modes 8 to 15 must give
  // 0.
  const int sizes[] = {13, 14, 16, 18, 20, 21, 27, 32};
  for (int mode = 0; mode < 8; ++mode) {
    EXPECT_EQ(caclAMRFrameSize(static_cast<unsigned char>(mode << 3 | 0x04)), sizes[mode]);
  }
  for (int mode = 8; mode < 16; ++mode) {
    EXPECT_EQ(caclAMRFrameSize(static_cast<unsigned char>(mode << 3)), 0);
  }

  // 0.04 s is 320 samples, so a count of two shows that both the input and the output were opened
  // by their non-ASCII names.
  const std::string wav = WriteWav("Grüße 声.wav", {}, Pcm16(Sine(0.04, 440, 0.5)));
  const std::string amr = Path("Grüße 声.amr");
  EXPECT_EQ(EncodeWAVEFileToAMRFile(wav.c_str(), amr.c_str(), 1, 16), 2);
  EXPECT_EQ(DecodeAMRFileToWAVEFile(amr.c_str(), Path("zurück.wav").c_str()), 2);
}

}  // namespace
}  // namespace brixo::test
