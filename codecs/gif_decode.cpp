// SPDX-License-Identifier: GPL-3.0-or-later
// GIF files read from memory through giflib: the first image as a paletted screen-sized picture and, of an
// animation, every frame with its delay, disposal and position, and the loop count. giflib reads the
// blocks; the LZW codes are unpacked and decoded here, so that minimum code sizes up to 11 read as
// ImageMagick and Pillow read them, and an image without any colour table takes a default greyscale.
#include "codecs/gif_codec.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "base/byte_file.h"
#include "base/input_file.h"
#include "base/runtime_error.h"
#include "codecs/gif_blocks.h"

namespace vitrello {
namespace {

constexpr std::string_view kFormat = "GIF";

// The file's first bytes: "GIF" and a version, "87a" or "89a" (giflib, and this reader, check only "GIF").
constexpr std::size_t kSignaturePrefixLength = 3;

// LZW codes are at most 12 bits wide, so the string table has at most 4096 entries.
constexpr int kLzwTableSize = 4096;
constexpr int kWidestCode = 12;
constexpr int kLargestLzwCodeSize = 11;  // the minimum code size byte before the image data
constexpr int kLargestGiflibCodeSize = 8;  // what giflib's own setup of the decompression accepts

// The colours of an image that has neither a local nor a global table: grey level i at index i.
constexpr std::size_t kDefaultTableSize = 256;

// The bytes being decoded and how far giflib has read them.
struct MemorySource {
  std::span<const std::uint8_t> file;
  std::size_t at = 0;
  bool hitEnd = false;  // a read asked for more bytes than were left
  // The minimum code size byte of the image giflib reads next. giflib refuses a size above 8 before the
  // codes are read; the codes are read here, so giflib is handed 8 there and the byte itself counts.
  std::size_t codeSizeAt = SIZE_MAX;
};

int ReadFromMemory(GifFileType* gif, GifByteType* into, int count) {
  auto* source = static_cast<MemorySource*>(gif->UserData);
  std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) : 0;
  std::size_t available = std::min(wanted, source->file.size() - source->at);
  if (available < wanted) source->hitEnd = true;
  if (available > 0) std::memcpy(into, source->file.data() + source->at, available);
  if (source->codeSizeAt >= source->at && source->codeSizeAt - source->at < available) {
    GifByteType& codeSize = into[source->codeSizeAt - source->at];
    codeSize = std::min<GifByteType>(codeSize, kLargestGiflibCodeSize);
  }
  source->at += available;
  return static_cast<int>(available);
}

struct DecoderCloser {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
using GifDecoder = std::unique_ptr<GifFileType, DecoderCloser>;

std::string GiflibText(int error) {
  const char* text = GifErrorString(error);
  return text ? std::string(text) : "giflib error " + std::to_string(error);
}

// Raises 481 for a giflib failure while reading `what`: a cut file when the bytes ran out, else
// giflib's own reason.
[[noreturn]] void RaiseReadFailure(const MemorySource& source, int error, std::string_view what) {
  if (source.hitEnd) {
    RaiseInvalidPicture(kFormat, "the file ends at byte " + std::to_string(source.file.size()) +
                                     " inside " + std::string(what));
  }
  RaiseInvalidPicture(kFormat, GiflibText(error) + " in " + std::string(what) + " before byte " +
                                   std::to_string(source.at));
}

GifDecoder OpenDecoder(MemorySource& source) {
  std::span<const std::uint8_t> file = source.file;
  if (file.size() < gif::kSignatureLength || std::memcmp(file.data(), "GIF", kSignaturePrefixLength) != 0) {
    RaiseInvalidPicture(kFormat, "not a GIF file: it does not start with \"GIF\"");
  }
  int error = 0;
  GifDecoder gif(DGifOpen(&source, ReadFromMemory, &error));
  if (!gif) RaiseReadFailure(source, error, "the screen descriptor or the global colour table");
  return gif;
}

// The fields of a Graphic Control Extension, which apply to the image after it.
struct FrameControl {
  std::int32_t transparentIndex = kNoTransparentIndex;
  std::int32_t delay = 0;
  FrameDisposal disposal = FrameDisposal::kUnspecified;
};

// Disposal methods 4 to 7 are not defined; browsers take 4 for "restore to previous".
FrameDisposal DisposalOf(int method) {
  switch (method) {
    case 1: return FrameDisposal::kKeep;
    case 2: return FrameDisposal::kBackground;
    case 3:
    case 4: return FrameDisposal::kPrevious;
    default: return FrameDisposal::kUnspecified;
  }
}

// Where the minimum code size byte of the image whose descriptor starts at `at` (after its separator)
// lies: after the descriptor's fields and its local colour table.
std::size_t CodeSizeOffset(std::span<const std::uint8_t> file, std::size_t at) {
  const std::size_t packedAt = at + gif::kImageDescriptorFields;
  if (packedAt >= file.size()) return SIZE_MAX;
  return packedAt + 1 + static_cast<std::size_t>(gif::TableBytes(file[packedAt]));
}

// The records of a GIF, image after image: what the extensions before an image say of it, and the loop
// count of an application extension (NETSCAPE2.0 or ANIMEXTS1.0).
class RecordReader {
 public:
  RecordReader(GifFileType* gif, MemorySource& source) : gif_(gif), source_(source) {}

  // Reads the records up to the next image descriptor and that descriptor with its local table; returns
  // the image's LZW minimum code size, none at the trailer (whose offset TrailerAt() then gives). Raises
  // 481 for a broken or unknown block, and for a code size above 11.
  std::optional<int> NextImage();
  // The control block's fields for the image just read, and none for the next one.
  FrameControl TakeControl() { return std::exchange(control_, {}); }
  std::int32_t Loops() const { return loops_; }
  std::size_t TrailerAt() const { return trailerAt_; }

 private:
  void ReadExtension(std::size_t recordAt);

  GifFileType* gif_;
  MemorySource& source_;
  FrameControl control_;
  std::int32_t loops_ = kPlaysOnce;
  std::size_t trailerAt_ = 0;
};

std::optional<int> RecordReader::NextImage() {
  for (;;) {
    std::size_t recordAt = source_.at;
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif_, &type) == GIF_ERROR) {
      if (source_.hitEnd) RaiseInvalidPicture(kFormat, "the file ends before its first image");
      RaiseInvalidPicture(kFormat, "unknown block type " + std::to_string(source_.file[recordAt]) +
                                       " at byte " + std::to_string(recordAt));
    }
    if (type == TERMINATE_RECORD_TYPE) {
      trailerAt_ = recordAt;
      return std::nullopt;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) {
      ReadExtension(recordAt);
      continue;
    }
    source_.codeSizeAt = CodeSizeOffset(source_.file, source_.at);
    if (DGifGetImageDesc(gif_) == GIF_ERROR) {
      RaiseReadFailure(source_, gif_->Error, "the image descriptor at byte " + std::to_string(recordAt));
    }
    const int codeSize = source_.file[source_.codeSizeAt];
    if (codeSize > kLargestLzwCodeSize) {
      RaiseInvalidPicture(kFormat, "LZW minimum code size " + std::to_string(codeSize) + " at byte " +
                                       std::to_string(source_.codeSizeAt) + " is above " +
                                       std::to_string(kLargestLzwCodeSize));
    }
    return codeSize;
  }
}

void RecordReader::ReadExtension(std::size_t recordAt) {
  constexpr std::uint8_t kLoopSubBlock = 1;  // the first byte of the loop extension's data
  int code = 0;
  GifByteType* block = nullptr;
  auto fail = [&] { RaiseReadFailure(source_, gif_->Error, "the extension at byte " + std::to_string(recordAt)); };
  if (DGifGetExtension(gif_, &code, &block) == GIF_ERROR) fail();
  bool loopExtension = false;
  if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
    // Packed fields (disposal in bits 2-4, transparent colour flag in bit 0), delay, transparent index.
    control_.disposal = DisposalOf((block[1] >> 2) & 7);
    control_.delay = block[2] | (block[3] << 8);
    control_.transparentIndex = (block[1] & 1) ? block[4] : kNoTransparentIndex;
  } else if (code == PLAINTEXT_EXT_FUNC_CODE) {
    control_ = {};  // the control block was the plain text's
  } else if (code == APPLICATION_EXT_FUNC_CODE && block != nullptr && block[0] == 11) {
    loopExtension = std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0 || std::memcmp(block + 1, "ANIMEXTS1.0", 11) == 0;
  }
  while (block != nullptr) {
    if (DGifGetExtensionNext(gif_, &block) == GIF_ERROR) fail();
    if (loopExtension && block != nullptr && block[0] >= 3 && block[1] == kLoopSubBlock) {
      loops_ = block[2] | (block[3] << 8);
      loopExtension = false;
    }
  }
}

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

// "the first image", "image 3".
std::string ImageName(int number) { return number == 1 ? "the first image" : "image " + std::to_string(number); }

// Raises when the image's LZW data, whose sub-blocks start where the source stands, is too short to
// hold its pixels at LZW's largest ratio; checked before the pixels are allocated.
void CheckLzwDataHoldsImage(const GifFileType* gif, const MemorySource& source, int number) {
  std::uint64_t pixels = static_cast<std::uint64_t>(gif->Image.Width) * static_cast<std::uint64_t>(gif->Image.Height);
  std::uint64_t bytes = SubBlockDataBytes(source.file, source.at);
  if (pixels * kWidestLzwCodeBits > bytes * 8 * kLargestLzwPixelsPerCode) {
    RaiseInvalidPicture(kFormat, ImageName(number) + "'s " + std::to_string(bytes) + " bytes of LZW data cannot hold its " +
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

// The rows of an interlaced image in their places: they come in four passes, every 8th row from 0, every
// 8th from 4, every 4th from 2, every 2nd from 1.
std::vector<std::uint8_t> Deinterlaced(const std::vector<std::uint8_t>& stream, std::size_t width, int height) {
  static constexpr std::array<int, 4> kPassStart{0, 4, 2, 1};
  static constexpr std::array<int, 4> kPassStep{8, 8, 4, 2};
  std::vector<std::uint8_t> rows(stream.size());
  std::size_t from = 0;
  for (std::size_t pass = 0; pass < kPassStart.size(); ++pass) {
    for (int row = kPassStart[pass]; row < height; row += kPassStep[pass], from += width) {
      std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(from), width,
                  rows.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(row) * width));
    }
  }
  return rows;
}

std::vector<Rgb> ColorsOf(const ColorMapObject* colors) {
  std::vector<Rgb> palette;
  if (colors == nullptr) {
    for (std::size_t i = 0; i < kDefaultTableSize; ++i) {
      const auto level = static_cast<std::uint8_t>(i);
      palette.push_back(Rgb{level, level, level});
    }
    return palette;
  }
  palette.reserve(static_cast<std::size_t>(colors->ColorCount));
  for (int i = 0; i < colors->ColorCount; ++i) {
    palette.push_back(Rgb{colors->Colors[i].Red, colors->Colors[i].Green, colors->Colors[i].Blue});
  }
  return palette;
}

// Reads the image whose descriptor giflib has just read, the `number`th of the file, with what its control
// block said: its colours (its own table, else the global one, else the default greyscale) and its pixels,
// rows in their places. Raises 481 for an image without pixels and for broken data.
Frame ReadFrame(GifFileType* gif, const MemorySource& source, CodeReader& codes, int codeSize, int number,
                const FrameControl& control) {
  const GifImageDesc& descriptor = gif->Image;
  if (descriptor.Width <= 0 || descriptor.Height <= 0) {
    RaiseInvalidPicture(kFormat, ImageName(number) + " is " + std::to_string(descriptor.Width) + " x " +
                                     std::to_string(descriptor.Height) + " pixels");
  }
  Frame frame{.left = descriptor.Left, .top = descriptor.Top, .width = descriptor.Width, .height = descriptor.Height};
  frame.palette = ColorsOf(descriptor.ColorMap ? descriptor.ColorMap : gif->SColorMap);
  CheckLzwDataHoldsImage(gif, source, number);
  const std::size_t count = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
  std::vector<std::uint8_t> stream =
      DecodeLzwPixels(codes, source, count, codeSize, static_cast<int>(frame.palette.size()));
  frame.pixels = descriptor.Interlace ? Deinterlaced(stream, static_cast<std::size_t>(frame.width), frame.height)
                                      : std::move(stream);
  if (control.transparentIndex < static_cast<std::int32_t>(frame.palette.size())) {
    frame.transparentIndex = control.transparentIndex;
  }
  frame.delay = control.delay;
  frame.disposal = control.disposal;
  return frame;
}

// Raises 481 for a first image that reaches past the screen, before its pixels are decoded.
void CheckFirstImageOnScreen(const GifFileType* gif) {
  const GifImageDesc& first = gif->Image;
  if (first.Left + first.Width > gif->SWidth || first.Top + first.Height > gif->SHeight) {
    RaiseInvalidPicture(kFormat, "the first image (" + std::to_string(first.Width) + " x " +
                                     std::to_string(first.Height) + " at " + std::to_string(first.Left) + ", " +
                                     std::to_string(first.Top) + ") reaches past the logical screen of " +
                                     std::to_string(gif->SWidth) + " x " + std::to_string(gif->SHeight));
  }
}

// The first image on the whole screen, the rest of the screen its background colour (the screen's
// background index in the image's colours, 0 where it lies past them). The frame keeps its pixels when
// keepFrame is true.
Image FirstPicture(const GifFileType* gif, Frame& first, bool keepFrame) {
  Image image;
  image.width = gif->SWidth;
  image.height = gif->SHeight;
  image.palette = first.palette;
  const int background = gif->SBackGroundColor < static_cast<int>(first.palette.size()) ? gif->SBackGroundColor : 0;
  image.animation.background = first.palette[static_cast<std::size_t>(background)];
  if (first.width == image.width && first.height == image.height) {
    image.pixels = keepFrame ? first.pixels : std::move(first.pixels);
    return image;
  }
  image.pixels.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height),
                      static_cast<std::uint8_t>(background));
  const std::size_t width = static_cast<std::size_t>(first.width);
  for (int row = 0; row < first.height; ++row) {
    std::copy_n(first.pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(row) * width), width,
                image.pixels.begin() + static_cast<std::ptrdiff_t>(
                                           static_cast<std::size_t>(first.top + row) * static_cast<std::size_t>(image.width) +
                                           static_cast<std::size_t>(first.left)));
  }
  return image;
}

// The frames after the first, read while they decode: a frame that does not (broken data, no pixels, a
// cut file) ends the animation before it, as browsers show such a file. False when memory ran out.
bool ReadLaterFrames(GifFileType* gif, MemorySource& source, RecordReader& records, CodeReader& firstCodes,
                     std::vector<Frame>& frames) {
  try {
    if (!firstCodes.SkipRest()) return true;
    for (int number = 2;; ++number) {
      const std::optional<int> codeSize = records.NextImage();
      if (!codeSize) return true;
      CodeReader codes(gif, *codeSize);
      frames.push_back(ReadFrame(gif, source, codes, *codeSize, number, records.TakeControl()));
      if (!codes.SkipRest()) return true;
    }
  } catch (const RuntimeError&) {
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// What the walk over a file's blocks says of its frames.
struct FramesFound {
  std::uint64_t count = 1;
  std::uint64_t pixels = 0;
  bool kept = false;  // the frames fit within kMaxAnimationBytes and are read
};

FramesFound FramesOf(const gif::Blocks& blocks) {
  FramesFound found{std::max<std::uint64_t>(blocks.images, 1), blocks.imagePixels, false};
  found.kept = found.count > 1 && AnimationFits(found.pixels, found.count);
  return found;
}

std::uint64_t GlobalTableEnd(std::span<const std::uint8_t> start) {
  return gif::kScreenEnd + gif::TableBytes(start[gif::kScreenPackedOffset]);
}

}  // namespace

FileHeader GifFileHeader(InputFile& file, std::span<const std::uint8_t> start) {
  FileHeader found{{}, file.Length()};
  if (start.size() < gif::kScreenEnd) return found;  // the decoder says what is missing
  found.size = {GetLe16(start, gif::kScreenWidthOffset), GetLe16(start, gif::kScreenHeightOffset)};
  CheckImageSize(found.size.width, found.size.height, kFormat);
  FileWalk walk(file, GlobalTableEnd(start));
  const gif::Blocks blocks = gif::WalkBlocks(walk);
  const FramesFound frames = FramesOf(blocks);
  found.frames = frames.count;
  found.framePixels = frames.kept ? frames.pixels : 0;
  // The first image's end, or the last's when the frames are kept; or what the decoder refuses: a trailer,
  // an unknown block, the file's end.
  found.bytesNeeded = std::min(frames.kept ? blocks.lastImageEnd : blocks.firstImageEnd, file.Length());
  return found;
}

Image DecodeGif(std::span<const std::uint8_t> file) {
  MemorySource source{file};
  GifDecoder gif = OpenDecoder(source);
  CheckImageSize(gif->SWidth, gif->SHeight, kFormat);
  gif::SpanWalk walk(file, GlobalTableEnd(file));
  const FramesFound frames = FramesOf(gif::WalkBlocks(walk));

  RecordReader records(gif.get(), source);
  const std::optional<int> codeSize = records.NextImage();
  if (!codeSize) {
    RaiseInvalidPicture(kFormat, "the file ends (trailer at byte " + std::to_string(records.TrailerAt()) +
                                     ") without an image");
  }
  CodeReader codes(gif.get(), *codeSize);
  const FrameControl control = records.TakeControl();
  if (gif->Image.Width > 0 && gif->Image.Height > 0) CheckFirstImageOnScreen(gif.get());
  Frame first = ReadFrame(gif.get(), source, codes, *codeSize, 1, control);
  Image image = FirstPicture(gif.get(), first, frames.kept);
  Animation& animation = image.animation;
  animation.frameCount = static_cast<std::int32_t>(frames.count);
  if (!frames.kept) return image;

  animation.frames.push_back(std::move(first));
  if (!ReadLaterFrames(gif.get(), source, records, codes, animation.frames)) {
    // Frames that memory cannot hold are not kept, as frames too large to keep.
    std::vector<Frame>().swap(animation.frames);
    return image;
  }
  animation.loops = records.Loops();
  animation.frameCount = static_cast<std::int32_t>(animation.frames.size());
  if (animation.frameCount == 1) animation.frames.clear();
  return image;
}

}  // namespace vitrello
