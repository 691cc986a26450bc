// SPDX-License-Identifier: GPL-3.0-or-later
// What the GIF decoder's two halves share: the bytes giflib reads, and the LZW codes of an image's data
// unpacked and decoded into its pixels. For the GIF codec alone.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vitrello::gif {

// LZW codes are at most 12 bits wide, so the string table has at most 4096 entries.
inline constexpr int kLzwTableSize = 4096;
inline constexpr int kWidestCode = 12;

// The bytes being decoded and how far giflib has read them.
struct MemorySource {
  std::span<const std::uint8_t> file;
  std::size_t at = 0;
  bool hitEnd = false;  // a read asked for more bytes than were left
  // The minimum code size byte of the image giflib reads next. giflib refuses a size above 8 before the
  // codes are read; the codes are read here, so giflib is handed 8 there and the byte itself counts.
  std::size_t codeSizeAt = SIZE_MAX;
};

// giflib's text for one of its error numbers.
std::string GiflibText(int error);

// The LZW codes of an image's data, unpacked least significant bit first from its sub-blocks at the
// widths giflib reads them: one bit wider than the minimum code size after a clear code, one bit more
// each time the codes read since then outgrow the width, up to 12 bits.
class CodeReader {
 public:
  CodeReader(GifFileType* gif, int codeSize) : gif_(gif), codeSize_(codeSize), clearCode_(1 << codeSize) { Reset(); }

  // The next code; false when the data end first (Failed() tells a failing read from the end of the data).
  bool Next(int& code);
  // Reads the rest of the data up to the empty sub-block that ends them; false when that fails.
  bool SkipRest();
  bool Failed() const { return failed_; }

 private:
  void Reset() {
    width_ = codeSize_ + 1;
    runningCode_ = clearCode_ + 2;
    widthLimit_ = 1 << width_;
  }
  bool NextBlock();

  GifFileType* gif_;
  int codeSize_;
  int clearCode_;
  int width_ = 0;
  int runningCode_ = 0;  // giflib's count: the first free code, plus one for each code read
  int widthLimit_ = 0;
  std::uint32_t held_ = 0;  // bits read and not yet taken, the next one lowest
  int bitsHeld_ = 0;
  const GifByteType* block_ = nullptr;
  int blockLength_ = 0;
  int at_ = 0;
  bool started_ = false;
  bool ended_ = false;  // the empty sub-block has been read, or a read failed
  bool failed_ = false;
};

// Raises 481 when the data sub-blocks of the image whose descriptor giflib has just read (imageName, such
// as "the first image") are too short to hold its pixels at LZW's largest ratio; checked before the
// pixels are allocated.
void CheckLzwDataHoldsImage(const GifFileType* gif, const MemorySource& source, const std::string& imageName);

// Decodes the image's LZW data into `count` indices in stream order, refusing codes past the string table
// and indices past a colour table of colorCount entries. Reading stops once every pixel is known; an end
// code or the end of the data before that raises 481.
std::vector<std::uint8_t> DecodeLzwPixels(CodeReader& codes, const MemorySource& source, std::size_t count,
                                          int codeSize, int colorCount);

}  // namespace vitrello::gif
