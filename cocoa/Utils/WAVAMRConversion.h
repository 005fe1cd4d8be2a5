#ifndef BRIXO_COCOA_UTILS_WAV_AMR_CONVERSION_H_
#define BRIXO_COCOA_UTILS_WAV_AMR_CONVERSION_H_

// Conversions between 8 kHz 16-bit mono WAV files and single-channel AMR-NB
// files ("#!AMR\n" then 20 ms frames), one frame at a time in fixed buffers.
// Paths are UTF-8 and reach the C library unchanged.

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

// Samples in one 20 ms frame at 8 kHz.
#define BXC_PCM_FRAME_SAMPLES 160
// Bytes of the largest frame (mode 7), header byte included.
#define BXC_AMR_MAX_FRAME_SIZE 32

// (int)(x + 0.5)
int myround(double x);

// Bytes of a frame with this header byte, header included; 0 for a mode above 7.
int caclAMRFrameSize(unsigned char frameHeader);

// Positions the file at its first sample: past the RIFF header and every chunk
// before "data", each skipped by its declared size. 0 when no "data" chunk
// comes before the end of the file.
int SkipToPCMAudioData(FILE* fpwave);

// One frame of 160 samples as mono 16-bit; returns the items read, or 0 when
// no full frame was left or the format is not 1 or 2 channels of 8 or 16 bits.
int ReadPCMFrame(short speech[BXC_PCM_FRAME_SAMPLES], FILE* fpwave, int nChannels,
                 int nBitsPerSample);

// The 48-byte header of an 8 kHz 16-bit mono file holding nFrame frames.
void WriteWAVEFileHeader(FILE* fpwave, int nFrame);

// Reads the first frame and reports its size and header byte (size 0 for a
// mode above 7). 0 when the end of the file was reached.
int ReadAMRFrameFirst(FILE* fpamr, unsigned char frameBuffer[BXC_AMR_MAX_FRAME_SIZE],
                      int* stdFrameSize, unsigned char* stdFrameHeader);

// Reads the next frame that starts with stdFrameHeader, skipping other bytes.
// 0 when the end of the file was reached first.
int ReadAMRFrame(FILE* fpamr, unsigned char frameBuffer[BXC_AMR_MAX_FRAME_SIZE], int stdFrameSize,
                 unsigned char stdFrameHeader);

// Frames written (mode 7); 0 when a file cannot be opened or holds no samples.
int EncodeWAVEFileToAMRFile(const char* pchWAVEFilename, const char* pchAMRFileName, int nChannels,
                            int nBitsPerSample);

// Frames written to the WAV file; 0 when the AMR file cannot be opened, lacks
// the magic or starts with a mode above 7, or the WAV file cannot be made.
int DecodeAMRFileToWAVEFile(const char* pchAMRFileName, const char* pchWAVEFilename);

// Seconds of sound a WAV file's header declares; 0 when it cannot be read.
double ReadWAVEFileDuration(const char* pchWAVEFilename);

#ifdef __cplusplus
}
#endif

#endif  // BRIXO_COCOA_UTILS_WAV_AMR_CONVERSION_H_
