// SPDX-License-Identifier: GPL-3.0-or-later
// GIF files: the first image of a GIF 87a or 89a file read from memory through giflib as a paletted
// screen-sized image, and paletted images written as giflib writes them: GIF 87a with one 256-entry
// global colour table.
#include "codecs/gif_codec.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "base/byte_file.h"
#include "base/input_file.h"
#include "base/runtime_error.h"
#include "codecs/gif_lzw_encoder.h"

namespace vitrello {
namespace {

constexpr std::string_view kFormat = "GIF";

// The file's first bytes: "GIF" and a version, "87a" or "89a" (giflib, and this reader, check only "GIF").
constexpr std::size_t kSignatureLength = 6;
constexpr std::size_t kSignaturePrefixLength = 3;

// LZW codes are at most 12 bits wide, so the string table has at most 4096 entries.
constexpr int kLzwTableSize = 4096;
constexpr int kLargestLzwCodeSize = 8;  // the minimum code size byte before the image data

// The writer's fixed layout: a 256-entry global table right after the 13-byte header and screen
// descriptor; the image descriptor follows at 781.
constexpr std::size_t kWrittenTableSize = 256;
constexpr int kWrittenTableBits = 8;        // the table holds 2 to the power of this
constexpr std::size_t kFirstWrittenBlock = 781;  // the image separator, after header, screen and table
constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr int kWrittenColorResolution = 8;  // bits per primary, as the packed byte states it
constexpr int kLargestDimension = 65535;    // screen and image sizes are 16-bit fields
constexpr std::uint8_t kTrailer = 0x3B;     // ';', the file's last byte

// The bytes being decoded and how far giflib has read them.
struct MemorySource {
  std::span<const std::uint8_t> file;
  std::size_t at = 0;
  bool hitEnd = false;  // a read asked for more bytes than were left
};

int ReadFromMemory(GifFileType* gif, GifByteType* into, int count) {
  auto* source = static_cast<MemorySource*>(gif->UserData);
  std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) : 0;
  std::size_t available = std::min(wanted, source->file.size() - source->at);
  if (available < wanted) source->hitEnd = true;
  if (available > 0) std::memcpy(into, source->file.data() + source->at, available);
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
  if (file.size() < kSignatureLength || std::memcmp(file.data(), "GIF", kSignaturePrefixLength) != 0) {
    RaiseInvalidPicture(kFormat, "not a GIF file: it does not start with \"GIF\"");
  }
  int error = 0;
  GifDecoder gif(DGifOpen(&source, ReadFromMemory, &error));
  if (!gif) RaiseReadFailure(source, error, "the screen descriptor or the global colour table");
  return gif;
}

// Reads records up to the first image descriptor and that descriptor with its local table; returns the
// LZW minimum code size, the byte giflib read last.
int ReadFirstImageDescriptor(GifFileType* gif, MemorySource& source) {
  for (;;) {
    std::size_t recordAt = source.at;
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
      if (source.hitEnd) RaiseInvalidPicture(kFormat, "the file ends before its first image");
      RaiseInvalidPicture(kFormat, "unknown block type " + std::to_string(source.file[recordAt]) +
                                       " at byte " + std::to_string(recordAt));
    }
    if (type == TERMINATE_RECORD_TYPE) {
      RaiseInvalidPicture(kFormat, "the file ends (trailer at byte " + std::to_string(recordAt) +
                                       ") without an image");
    }
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR) {
        if (!source.hitEnd && source.at > 0 && source.file[source.at - 1] > kLargestLzwCodeSize) {
          RaiseInvalidPicture(kFormat, "LZW minimum code size " + std::to_string(source.file[source.at - 1]) +
                                           " at byte " + std::to_string(source.at - 1) + " is above 8");
        }
        RaiseReadFailure(source, gif->Error, "the image descriptor at byte " + std::to_string(recordAt));
      }
      return source.file[source.at - 1];
    }
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
      RaiseReadFailure(source, gif->Error, "the extension at byte " + std::to_string(recordAt));
    }
    while (block != nullptr) {
      if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
        RaiseReadFailure(source, gif->Error, "the extension at byte " + std::to_string(recordAt));
      }
    }
  }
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
constexpr std::uint64_t kWidestLzwCodeBits = 12;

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

// Raises when the first image's LZW data, whose sub-blocks start where the source stands, is too short
// to hold its pixels at LZW's largest ratio; checked before the pixels are allocated.
void CheckLzwDataHoldsImage(const GifFileType* gif, const MemorySource& source) {
  std::uint64_t pixels = static_cast<std::uint64_t>(gif->Image.Width) * static_cast<std::uint64_t>(gif->Image.Height);
  std::uint64_t bytes = SubBlockDataBytes(source.file, source.at);
  if (pixels * kWidestLzwCodeBits > bytes * 8 * kLargestLzwPixelsPerCode) {
    RaiseInvalidPicture(kFormat, "the first image's " + std::to_string(bytes) + " bytes of LZW data cannot hold its " +
                                     std::to_string(gif->Image.Width) + " x " + std::to_string(gif->Image.Height) +
                                     " pixels (LZW gives at most " +
                                     std::to_string(8 * kLargestLzwPixelsPerCode / kWidestLzwCodeBits) +
                                     " pixels a byte)");
  }
}

// Decodes the image's LZW data into width x height indices in stream order. giflib unpacks the codes;
// the table is ours, so that codes past it and indices past the colour table are refused. Reading stops
// once every pixel is known; an end code or the end of the data before that is an error.
std::vector<std::uint8_t> DecodeLzwPixels(GifFileType* gif, MemorySource& source, int codeSize,
                                          int colorCount) {
  std::size_t count = static_cast<std::size_t>(gif->Image.Width) * static_cast<std::size_t>(gif->Image.Height);
  // The pixels' memory is reserved at once but taken as the data are decoded, so that data that end early
  // cost only what they gave.
  constexpr std::size_t kLongestString = kLzwTableSize;
  constexpr std::size_t kGrowth = 1 << 20;
  std::vector<std::uint8_t> pixels;
  pixels.reserve(count);
  pixels.resize(std::min(count, kGrowth));
  int clearCode = 1 << codeSize;
  LzwTable table(clearCode, colorCount);
  std::size_t written = 0;
  while (written < count) {
    int code = 0;
    if (DGifGetLZCodes(gif, &code) == GIF_ERROR) {
      if (source.hitEnd) {
        RaiseInvalidPicture(kFormat, "the file ends at byte " + std::to_string(source.file.size()) +
                                         " after " + std::to_string(written) + " of " + std::to_string(count) +
                                         " pixels");
      }
      RaiseInvalidPicture(kFormat, "the image data ends after " + std::to_string(written) + " of " +
                                       std::to_string(count) + " pixels (" + GiflibText(gif->Error) + ")");
    }
    if (code == -1) {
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


// GIF 87a, as giflib writes a file without extension blocks: the screen descriptor with a global
// table of 256 entries (unused ones black) and a colour resolution of 8 bits, no background colour,
// no aspect ratio; one image descriptor for the whole screen without a table of its own.
void WriteGif87a(const Image& image, std::vector<std::uint8_t>& bytes) {
  bytes.assign({'G', 'I', 'F', '8', '7', 'a'});
  bytes.reserve(kFirstWrittenBlock + image.pixels.size() / 2 + 64);
  auto putWord = [&](std::int32_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  };
  putWord(image.width);
  putWord(image.height);
  bytes.push_back(static_cast<std::uint8_t>(0x80 | ((kWrittenColorResolution - 1) << 4) | (kWrittenTableBits - 1)));
  bytes.push_back(0);  // background colour index
  bytes.push_back(0);  // pixel aspect ratio
  for (std::size_t i = 0; i < kWrittenTableSize; ++i) {
    const Rgb color = i < image.palette.size() ? image.palette[i] : Rgb{};
    bytes.insert(bytes.end(), {color.red, color.green, color.blue});
  }
  bytes.push_back(kImageSeparator);
  putWord(0);
  putWord(0);
  putWord(image.width);
  putWord(image.height);
  bytes.push_back(0);  // no local table, not interlaced
  AppendLzwImageData(image.pixels, bytes);
  bytes.push_back(kTrailer);
}

}  // namespace

FileHeader GifFileHeader(InputFile& file, std::span<const std::uint8_t> start) {
  constexpr std::size_t kScreenWidthOffset = 6;   // u16
  constexpr std::size_t kScreenHeightOffset = 8;  // u16
  constexpr std::size_t kScreenPackedOffset = 10;
  constexpr std::size_t kHeaderSize = 13;         // signature and logical screen descriptor
  constexpr int kExtensionIntroducer = 0x21;
  constexpr int kImageSeparator = 0x2C;
  constexpr std::uint64_t kImageDescriptorFields = 8;  // left, top, width, height before the packed byte
  FileHeader found{{}, file.Length()};
  if (start.size() < kHeaderSize) return found;  // the decoder says what is missing
  found.size = {GetLe16(start, kScreenWidthOffset), GetLe16(start, kScreenHeightOffset)};
  CheckImageSize(found.size.width, found.size.height, kFormat);
  auto tableBytes = [](int packed) { return (packed & 0x80) ? std::uint64_t{3} << ((packed & 7) + 1) : 0; };
  FileWalk walk(file, kHeaderSize + tableBytes(start[kScreenPackedOffset]));
  auto skipSubBlocks = [&] {
    for (int length = walk.Next(); length > 0; length = walk.Next()) walk.Skip(static_cast<std::uint64_t>(length));
  };
  for (;;) {
    int block = walk.Next();
    if (block == kExtensionIntroducer) {
      walk.Next();  // the label
      skipSubBlocks();
      continue;
    }
    if (block == kImageSeparator) {
      walk.Skip(kImageDescriptorFields);
      walk.Skip(tableBytes(walk.Next()));
      walk.Next();  // the LZW minimum code size
      skipSubBlocks();
    }
    // The first image's end, or what the decoder refuses: a trailer, an unknown block, the file's end.
    found.bytesNeeded = std::min(walk.Offset(), file.Length());
    return found;
  }
}

Image DecodeGif(std::span<const std::uint8_t> file) {
  MemorySource source{file};
  GifDecoder gif = OpenDecoder(source);
  CheckImageSize(gif->SWidth, gif->SHeight, kFormat);
  int codeSize = ReadFirstImageDescriptor(gif.get(), source);

  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* colors = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (colors == nullptr) RaiseInvalidPicture(kFormat, "neither a global nor a local colour table");
  if (frame.Width <= 0 || frame.Height <= 0) {
    RaiseInvalidPicture(kFormat, "the first image is " + std::to_string(frame.Width) + " x " +
                                     std::to_string(frame.Height) + " pixels");
  }
  if (frame.Left + frame.Width > gif->SWidth || frame.Top + frame.Height > gif->SHeight) {
    RaiseInvalidPicture(kFormat, "the first image (" + std::to_string(frame.Width) + " x " +
                                     std::to_string(frame.Height) + " at " + std::to_string(frame.Left) + ", " +
                                     std::to_string(frame.Top) + ") reaches past the logical screen of " +
                                     std::to_string(gif->SWidth) + " x " + std::to_string(gif->SHeight));
  }

  Image image;
  image.width = gif->SWidth;
  image.height = gif->SHeight;
  image.palette.reserve(static_cast<std::size_t>(colors->ColorCount));
  for (int i = 0; i < colors->ColorCount; ++i) {
    image.palette.push_back(Rgb{colors->Colors[i].Red, colors->Colors[i].Green, colors->Colors[i].Blue});
  }
  CheckLzwDataHoldsImage(gif.get(), source);
  std::vector<std::uint8_t> framePixels = DecodeLzwPixels(gif.get(), source, codeSize, colors->ColorCount);
  if (!frame.Interlace && frame.Width == image.width && frame.Height == image.height) {
    image.pixels = std::move(framePixels);
    return image;
  }

  int background = gif->SBackGroundColor < colors->ColorCount ? gif->SBackGroundColor : 0;
  image.pixels.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height),
                      static_cast<std::uint8_t>(background));
  // Rows of an interlaced image come in four passes: every 8th row from 0, every 8th from 4, every 4th
  // from 2, every 2nd from 1.
  static constexpr std::array<int, 4> kPassStart{0, 4, 2, 1};
  static constexpr std::array<int, 4> kPassStep{8, 8, 4, 2};
  std::size_t width = static_cast<std::size_t>(frame.Width);
  std::size_t sourceRow = 0;
  auto placeRow = [&](int row) {
    std::size_t to = static_cast<std::size_t>(frame.Top + row) * static_cast<std::size_t>(image.width) +
                     static_cast<std::size_t>(frame.Left);
    std::copy_n(framePixels.begin() + static_cast<std::ptrdiff_t>(sourceRow++ * width), width,
                image.pixels.begin() + static_cast<std::ptrdiff_t>(to));
  };
  if (frame.Interlace) {
    for (std::size_t pass = 0; pass < kPassStart.size(); ++pass) {
      for (int row = kPassStart[pass]; row < frame.Height; row += kPassStep[pass]) placeRow(row);
    }
  } else {
    for (int row = 0; row < frame.Height; ++row) placeRow(row);
  }
  return image;
}

std::vector<std::uint8_t> EncodeGif(const Image& image) {
  if (!image.IsPaletted()) {
    Raise(kErrInvalidCall, "GIF: only a paletted image can be written; reduce a true-colour image first");
  }
  if (image.palette.size() > kWrittenTableSize || image.width <= 0 || image.height <= 0 ||
      image.width > kLargestDimension || image.height > kLargestDimension ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
    Raise(kErrInvalidCall, "GIF: cannot write a " + std::to_string(image.width) + " x " +
                               std::to_string(image.height) + " image of " + std::to_string(image.pixels.size()) +
                               " pixels with " + std::to_string(image.palette.size()) + " palette entries");
  }
  std::vector<std::uint8_t> bytes;
  try {
    WriteGif87a(image, bytes);
  } catch (const std::bad_alloc&) {
    Raise(kErrOutOfMemory, "GIF: the file of a " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                               " image");
  }
  return bytes;
}

}  // namespace vitrello
