// SPDX-License-Identifier: GPL-3.0-or-later
// The LZW image data of a GIF read: the codes unpacked from giflib's sub-blocks at any minimum code size up
// to 11, and decoded through a string table of our own.
#include <algorithm>
#include <array>
#include <cstring>

#include "codecs/gif_reading.h"
#include "picture/image.h"

namespace vitrello::gif {
namespace {

constexpr std::string_view kFormat = "GIF";

// The LZW string table of one image. Each entry is a previous entry plus one pixel, and its string
// stands in the pixels already decoded: the previous entry's string and the first pixel after it. A
// string is therefore copied from where it stands.
class LzwTable {
 public:
  LzwTable(int clearCode, int colorCount) : clearCode_(clearCode), colorCount_(colorCount) {
    for (int code = 0; code < clearCode; ++code) length_[code] = 1;
    Clear();
  }

  void Clear() {
    nextFree_ = clearCode_ + 2;
    previous_ = -1;
  }

  // Appends the string of `code` to pixels[at...], cut at pixels.size(); returns how many pixels the
  // string has. Raises 481 for a code that is neither in the table nor the one being defined, and for
  // a pixel index past the colour table. `at` lies inside pixels, right after the previous string.
  std::size_t Expand(int code, std::span<std::uint8_t> pixels, std::size_t at) {
    std::size_t length = 0;
    if (code < clearCode_) {
      if (code >= colorCount_) {
        RaiseInvalidPicture(kFormat, "pixel " + std::to_string(at) + " has index " + std::to_string(code) +
                                         ", past the colour table of " + std::to_string(colorCount_) +
                                         " entries");
      }
      length = 1;
      pixels[at] = static_cast<std::uint8_t>(code);
    } else if (code < nextFree_ && code > clearCode_ + 1) {
      length = length_[code];
      Copy(pixels, start_[code], at, length);
    } else if (code == nextFree_ && previous_ >= 0) {
      // The entry being defined: the previous string and its own first pixel.
      length = length_[previous_] + 1u;
      Copy(pixels, previousAt_, at, length - 1);
      if (at + length - 1 < pixels.size()) pixels[at + length - 1] = pixels[previousAt_];
    } else {
      RaiseInvalidPicture(kFormat, "LZW code " + std::to_string(code) + " at pixel " + std::to_string(at) +
                                       " is past the string table (next free code " +
                                       std::to_string(nextFree_) + ")");
    }
    if (previous_ >= 0 && nextFree_ < kLzwTableSize) {
      start_[nextFree_] = previousAt_;
      length_[nextFree_] = static_cast<std::uint16_t>(length_[previous_] + 1);
      ++nextFree_;
    }
    previous_ = code;
    previousAt_ = at;
    return length;
  }

 private:
  // Copies the string at `from` (whole, before `to`) to `to`, cut at the end of pixels.
  static void Copy(std::span<std::uint8_t> pixels, std::size_t from, std::size_t to, std::size_t length) {
    const std::size_t count = std::min(length, pixels.size() - to);
    std::memcpy(pixels.data() + to, pixels.data() + from, count);
  }

  int clearCode_;
  int colorCount_;
  int nextFree_ = 0;
  int previous_ = -1;           // the code before, -1 right after a clear code
  std::size_t previousAt_ = 0;  // where the previous code's string starts
  std::array<std::size_t, kLzwTableSize> start_{};  // where each entry's string stands
  std::array<std::uint16_t, kLzwTableSize> length_{};
};

// An LZW code is at most 12 bits wide and stands for at most 4096 pixels.
constexpr std::uint64_t kLargestLzwPixelsPerCode = kLzwTableSize;
constexpr std::uint64_t kWidestLzwCodeBits = kWidestCode;

// The bytes of the data sub-blocks that start at `at`, up to their terminator or the end of the file.
std::uint64_t SubBlockDataBytes(std::span<const std::uint8_t> file, std::size_t at) {
  std::uint64_t bytes = 0;
  while (at < file.size() && file[at] != 0) {
    std::size_t length = file[at];
    bytes += std::min(length, file.size() - at - 1);
    at += 1 + length;
  }
  return bytes;
}

}  // namespace

std::string GiflibText(int error) {
  const char* text = GifErrorString(error);
  return text ? std::string(text) : "giflib error " + std::to_string(error);
}

bool CodeReader::NextBlock() {
  if (ended_) return false;
  GifByteType* block = nullptr;
  int codeSize = 0;
  const int result = started_ ? DGifGetCodeNext(gif_, &block) : DGifGetCode(gif_, &codeSize, &block);
  started_ = true;
  if (result == GIF_ERROR || block == nullptr) {
    ended_ = true;
    failed_ = result == GIF_ERROR;
    return false;
  }
  block_ = block + 1;
  blockLength_ = block[0];
  at_ = 0;
  return true;
}

bool CodeReader::Next(int& code) {
  while (bitsHeld_ < width_) {
    if (at_ == blockLength_ && !NextBlock()) return false;
    held_ |= std::uint32_t{block_[at_++]} << bitsHeld_;
    bitsHeld_ += 8;
  }
  code = static_cast<int>(held_ & ((1u << width_) - 1));
  held_ >>= width_;
  bitsHeld_ -= width_;
  if (runningCode_ < kLzwTableSize + 1 && ++runningCode_ > widthLimit_ && width_ < kWidestCode) {
    widthLimit_ <<= 1;
    ++width_;
  }
  if (code == clearCode_) Reset();
  return true;
}

bool CodeReader::SkipRest() {
  while (NextBlock()) {
  }
  return !failed_;
}

// Raises when the image's LZW data, whose sub-blocks start where the source stands, is too short to
// hold its pixels at LZW's largest ratio; checked before the pixels are allocated.
void CheckLzwDataHoldsImage(const GifFileType* gif, const MemorySource& source, const std::string& imageName) {
  std::uint64_t pixels = static_cast<std::uint64_t>(gif->Image.Width) * static_cast<std::uint64_t>(gif->Image.Height);
  std::uint64_t bytes = SubBlockDataBytes(source.file, source.at);
  if (pixels * kWidestLzwCodeBits > bytes * 8 * kLargestLzwPixelsPerCode) {
    RaiseInvalidPicture(kFormat, imageName + "'s " + std::to_string(bytes) + " bytes of LZW data cannot hold its " +
                                     std::to_string(gif->Image.Width) + " x " + std::to_string(gif->Image.Height) +
                                     " pixels (LZW gives at most " +
                                     std::to_string(8 * kLargestLzwPixelsPerCode / kWidestLzwCodeBits) +
                                     " pixels a byte)");
  }
}

// Decodes the image's LZW data into `count` indices in stream order. The table is ours, so that codes
// past it and indices past the colour table are refused. Reading stops once every pixel is known; an end
// code or the end of the data before that is an error.
std::vector<std::uint8_t> DecodeLzwPixels(CodeReader& codes, const MemorySource& source, std::size_t count,
                                          int codeSize, int colorCount) {
  // The pixels' memory is reserved at once but taken as the data are decoded, so that data that end early
  // cost only what they gave.
  constexpr std::size_t kLongestString = kLzwTableSize;
  constexpr std::size_t kGrowth = 1 << 20;
  std::vector<std::uint8_t> pixels;
  pixels.reserve(count);
  pixels.resize(std::min(count, kGrowth));
  const int clearCode = 1 << codeSize;
  LzwTable table(clearCode, colorCount);
  std::size_t written = 0;
  while (written < count) {
    int code = 0;
    if (!codes.Next(code)) {
      if (source.hitEnd) {
        RaiseInvalidPicture(kFormat, "the file ends at byte " + std::to_string(source.file.size()) +
                                         " after " + std::to_string(written) + " of " + std::to_string(count) +
                                         " pixels");
      }
      RaiseInvalidPicture(kFormat, "the image data ends after " + std::to_string(written) + " of " +
                                       std::to_string(count) + " pixels" +
                                       (codes.Failed() ? " (" + GiflibText(D_GIF_ERR_READ_FAILED) + ")" : ""));
    }
    if (code == clearCode + 1) {
      RaiseInvalidPicture(kFormat, "LZW end code after " + std::to_string(written) + " of " +
                                       std::to_string(count) + " pixels");
    }
    if (code == clearCode) {
      table.Clear();
      continue;
    }
    if (pixels.size() < count && pixels.size() - written < kLongestString) {
      pixels.resize(std::min(count, pixels.size() + kGrowth));
    }
    written += table.Expand(code, pixels, written);
  }
  return pixels;
}

}  // namespace vitrello::gif
