/*
 * Converts WAV sound to AMR-NB and back through the opencore-amrnb codec, 160 samples at a time,
 * and reads a WAV file's length from its header. Encoding finds the data chunk, turns each full
 * block into mono 16-bit samples and appends the coded frame after the magic. Decoding checks the
 * magic, takes the frame size and header byte from the first frame and searches for that same byte
 * to find the later ones. The position of the open file is the state the read helpers share, so
 * they must be called in file order.
 */
#include "cocoa/Utils/WAVAMRConversion.h"

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "core/utils/private_folder.h"

namespace {

constexpr char kAMRMagic[] = "#!AMR\n";
constexpr size_t kAMRMagicSize = sizeof(kAMRMagic) - 1;
// 12 bytes of RIFF header, 8 + 20 for the fmt chunk and 8 for the data chunk's own header.
constexpr int kWAVHeaderSize = 48;
constexpr int kFrameBytes = BXC_PCM_FRAME_SAMPLES * 2;
constexpr int kMaxChannels = 2;

// Bit rates of the eight speech modes.
constexpr int amrEncodeMode[] = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};
constexpr int kModeCount = sizeof(amrEncodeMode) / sizeof(amrEncodeMode[0]);

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File Open(const char* path, const char* mode) {
  return File(path == nullptr ? nullptr : fopen(path, mode));
}

// The voice files lie in the user's data folder, for the user alone.
File Create(const char* path) {
  return File(path == nullptr ? nullptr : brixo::PrivateFolder::CreateFile(path));
}

// The codec state is a void pointer, which the default deleter cannot delete; it has to go back to
// the library's own exit function.
struct EncoderExit {
  void operator()(void* state) const { Encoder_Interface_exit(state); }
};
struct DecoderExit {
  void operator()(void* state) const { Decoder_Interface_exit(state); }
};

uint32_t ReadLE32(const unsigned char* bytes) {
  // The bytes are widened before the shift: as a plain int, a top byte of 0x80 or more shifted by
  // 24 would run into the sign bit.
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

int16_t ReadLE16(const unsigned char* bytes) {
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | bytes[1] << 8));
}

void PutLE32(unsigned char* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

void PutLE16(unsigned char* out, uint16_t value) {
  out[0] = static_cast<unsigned char>(value);
  out[1] = static_cast<unsigned char>(value >> 8);
}

struct ChunkHeader {
  char id[4];
  uint32_t size;
};

bool ReadChunkHeader(FILE* file, ChunkHeader* chunk) {
  unsigned char bytes[8];
  if (fread(bytes, 1, sizeof(bytes), file) != sizeof(bytes)) return false;
  memcpy(chunk->id, bytes, 4);
  chunk->size = ReadLE32(bytes + 4);
  return true;
}

bool IsChunk(const ChunkHeader& chunk, const char* id) { return memcmp(chunk.id, id, 4) == 0; }

// Chunks are padded to an even size.
bool SkipChunkBody(FILE* file, const ChunkHeader& chunk) {
  const long padded = static_cast<long>(chunk.size) + static_cast<long>(chunk.size & 1u);
  return fseek(file, padded, SEEK_CUR) == 0;
}

bool SkipRIFFHeader(FILE* file) {
  unsigned char riff[12];
  return fread(riff, 1, sizeof(riff), file) == sizeof(riff);
}

void WriteFrameSamples(FILE* file, const short speech[BXC_PCM_FRAME_SAMPLES]) {
  unsigned char bytes[kFrameBytes];
  for (int i = 0; i < BXC_PCM_FRAME_SAMPLES; ++i) {
    PutLE16(bytes + 2 * i, static_cast<uint16_t>(speech[i]));
  }
  fwrite(bytes, 1, sizeof(bytes), file);
}

}  // namespace

extern "C" {

int myround(double x) { return static_cast<int>(x + 0.5); }

int caclAMRFrameSize(unsigned char frameHeader) {
  // The mode sits in bits 3 to 6. Header 0x3C gives mode 7: 12200 bits a second over 50 frames are
  // 244 bits or 30.5 bytes, rounded to 31, and the header byte makes 32.
  const int mode = (frameHeader >> 3) & 0x0F;
  if (mode >= kModeCount) return 0;
  return myround(amrEncodeMode[mode] / 50.0 * 0.125) + 1;
}

int SkipToPCMAudioData(FILE* fpwave) {
  if (!SkipRIFFHeader(fpwave)) return 0;
  ChunkHeader chunk;
  while (ReadChunkHeader(fpwave, &chunk)) {
    if (IsChunk(chunk, "data")) return 1;
    if (!SkipChunkBody(fpwave, chunk)) return 0;
  }
  return 0;
}

int ReadPCMFrame(short speech[BXC_PCM_FRAME_SAMPLES], FILE* fpwave, int nChannels,
                 int nBitsPerSample) {
  // These two tests also bound the read: 2 channels of 160 samples at 2 bytes are the 640 bytes
  // the buffer holds.
  if (nChannels < 1 || nChannels > kMaxChannels) return 0;
  if (nBitsPerSample != 8 && nBitsPerSample != 16) return 0;
  const int bytes_per_item = nBitsPerSample / 8;
  const size_t items = static_cast<size_t>(nChannels) * BXC_PCM_FRAME_SAMPLES;
  unsigned char bytes[kMaxChannels * kFrameBytes];
  const size_t read = fread(bytes, static_cast<size_t>(bytes_per_item), items, fpwave);
  // A short last block is dropped, not padded, so up to 159 samples per channel at the end go
  // uncoded.
  if (read < items) return 0;
  for (int i = 0; i < BXC_PCM_FRAME_SAMPLES; ++i) {
    const int item = i * nChannels;
    if (bytes_per_item == 1) {
      // 8-bit samples: the left channel, unsigned, scaled up.
      speech[i] = static_cast<short>(bytes[item] << 7);
    } else if (nChannels == 1) {
      speech[i] = ReadLE16(bytes + 2 * item);
    } else {
      // Stereo: the 16-bit sum of both channels, halved.
      const auto left = static_cast<uint16_t>(ReadLE16(bytes + 2 * item));
      const auto right = static_cast<uint16_t>(ReadLE16(bytes + 2 * item + 2));
      speech[i] = static_cast<short>(static_cast<int16_t>(left + right) >> 1);
    }
  }
  return static_cast<int>(read);
}

void WriteWAVEFileHeader(FILE* fpwave, int nFrame) {
  const uint32_t data_size = static_cast<uint32_t>(nFrame) * kFrameBytes;
  unsigned char header[kWAVHeaderSize] = {};
  memcpy(header, "RIFF", 4);
  PutLE32(header + 4, data_size + 40);
  memcpy(header + 8, "WAVEfmt ", 8);
  // The fmt body is 20 bytes, of which the fields below fill 16; the other 4 stay zero from the
  // initialiser and put the data chunk at offset 40.
  PutLE32(header + 16, 20);
  PutLE16(header + 20, 1);
  PutLE16(header + 22, 1);
  PutLE32(header + 24, 8000);
  PutLE32(header + 28, 16000);
  PutLE16(header + 32, 2);
  PutLE16(header + 34, 16);
  memcpy(header + 40, "data", 4);
  PutLE32(header + 44, data_size);
  fwrite(header, 1, sizeof(header), fpwave);
}

int ReadAMRFrameFirst(FILE* fpamr, unsigned char frameBuffer[BXC_AMR_MAX_FRAME_SIZE],
                      int* stdFrameSize, unsigned char* stdFrameHeader) {
  memset(frameBuffer, 0, BXC_AMR_MAX_FRAME_SIZE);
  // On an empty file the zeroed buffer supplies header 0, so the size comes out as 13 (4750 / 50 /
  // 8 = 11.875, rounded to 12, plus 1). DecodeAMRFileToWAVEFile relies on this: it looks at the
  // size, not at the return value.
  const bool got_header = fread(frameBuffer, 1, 1, fpamr) == 1;
  *stdFrameHeader = frameBuffer[0];
  *stdFrameSize = caclAMRFrameSize(*stdFrameHeader);
  if (!got_header) return 0;
  if (*stdFrameSize == 0) return 1;
  const auto rest = static_cast<size_t>(*stdFrameSize - 1);
  return fread(frameBuffer + 1, 1, rest, fpamr) == rest ? 1 : 0;
}

int ReadAMRFrame(FILE* fpamr, unsigned char frameBuffer[BXC_AMR_MAX_FRAME_SIZE], int stdFrameSize,
                 unsigned char stdFrameHeader) {
  if (stdFrameSize < 1 || stdFrameSize > BXC_AMR_MAX_FRAME_SIZE) return 0;
  memset(frameBuffer, 0, BXC_AMR_MAX_FRAME_SIZE);
  // An int, because EOF must stay distinct from the byte 0xFF.
  int byte = 0;
  while ((byte = fgetc(fpamr)) != EOF && byte != stdFrameHeader) {
  }
  if (byte == EOF) return 0;
  frameBuffer[0] = stdFrameHeader;
  const auto rest = static_cast<size_t>(stdFrameSize - 1);
  return fread(frameBuffer + 1, 1, rest, fpamr) == rest ? 1 : 0;
}

// The caller states the sample format, which must match the file, as the fmt chunk is skipped
// unread. Nothing is resampled: the samples are coded as 8 kHz sound whatever rate the file
// declares.
int EncodeWAVEFileToAMRFile(const char* pchWAVEFilename, const char* pchAMRFileName, int nChannels,
                            int nBitsPerSample) {
  File wav = Open(pchWAVEFilename, "rb");
  if (!wav) return 0;
  File amr = Create(pchAMRFileName);
  if (!amr) return 0;
  fwrite(kAMRMagic, 1, kAMRMagicSize, amr.get());
  if (!SkipToPCMAudioData(wav.get())) return 0;

  const std::unique_ptr<void, EncoderExit> encoder(Encoder_Interface_init(0));
  short speech[BXC_PCM_FRAME_SAMPLES];
  unsigned char frame[BXC_AMR_MAX_FRAME_SIZE];
  int frames = 0;
  while (ReadPCMFrame(speech, wav.get(), nChannels, nBitsPerSample) > 0) {
    const int bytes = Encoder_Interface_Encode(encoder.get(), MR122, speech, frame, 0);
    if (bytes > 0) fwrite(frame, 1, static_cast<size_t>(bytes), amr.get());
    ++frames;
  }
  return frames;
}

int DecodeAMRFileToWAVEFile(const char* pchAMRFileName, const char* pchWAVEFilename) {
  File amr = Open(pchAMRFileName, "rb");
  if (!amr) return 0;
  char magic[kAMRMagicSize];
  if (fread(magic, 1, kAMRMagicSize, amr.get()) != kAMRMagicSize ||
      memcmp(magic, kAMRMagic, kAMRMagicSize) != 0) {
    return 0;
  }
  File wav = Create(pchWAVEFilename);
  if (!wav) return 0;
  // The frame count is not known yet, so this header holds the place. The one written at the end
  // has the same 48 bytes, so the samples need not move.
  WriteWAVEFileHeader(wav.get(), 0);

  const std::unique_ptr<void, DecoderExit> decoder(Decoder_Interface_init());
  unsigned char frame[BXC_AMR_MAX_FRAME_SIZE];
  short speech[BXC_PCM_FRAME_SAMPLES] = {};
  int frame_size = 0;
  unsigned char frame_header = 0;
  // A file with no frame at all still gives one decoded (silent) frame.
  ReadAMRFrameFirst(amr.get(), frame, &frame_size, &frame_header);
  if (frame_size == 0) return 0;
  Decoder_Interface_Decode(decoder.get(), frame, speech, 0);
  WriteFrameSamples(wav.get(), speech);
  int frames = 1;
  while (ReadAMRFrame(amr.get(), frame, frame_size, frame_header)) {
    memset(speech, 0, sizeof(speech));
    Decoder_Interface_Decode(decoder.get(), frame, speech, 0);
    WriteFrameSamples(wav.get(), speech);
    ++frames;
  }
  // Closing flushes the buffered samples before the file is opened a second time.
  wav.reset();

  // "r+b" overwrites in place from offset 0; "wb" would cut off the samples just written.
  File update = Open(pchWAVEFilename, "r+b");
  if (!update) return 0;
  WriteWAVEFileHeader(update.get(), frames);
  return frames;
}

double ReadWAVEFileDuration(const char* pchWAVEFilename) {
  File wav = Open(pchWAVEFilename, "rb");
  if (!wav || !SkipRIFFHeader(wav.get())) return 0;
  uint32_t byte_rate = 0;
  ChunkHeader chunk;
  while (ReadChunkHeader(wav.get(), &chunk)) {
    // The fmt chunk has to come first, as it supplies the divisor. At 16000 bytes a second, 320
    // bytes of data give 0.02 seconds.
    if (IsChunk(chunk, "data")) return byte_rate == 0 ? 0 : double(chunk.size) / byte_rate;
    if (IsChunk(chunk, "fmt ") && chunk.size >= 12) {
      unsigned char format[12];
      if (fread(format, 1, sizeof(format), wav.get()) != sizeof(format)) return 0;
      byte_rate = ReadLE32(format + 8);
      // The 12 bytes just read must not be skipped again: a body of 16 has 4 left. As 12 is even,
      // the padding rule still gives the same result.
      chunk.size -= sizeof(format);
    }
    if (!SkipChunkBody(wav.get(), chunk)) return 0;
  }
  return 0;
}

}  // extern "C"
