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
#include "codecs/gif_reading.h"

namespace vitrello {
namespace {

using gif::CodeReader;
using gif::GiflibText;
using gif::MemorySource;

constexpr std::string_view kFormat = "GIF";

// The file's first bytes: "GIF" and a version, "87a" or "89a" (giflib, and this reader, check only "GIF").
constexpr std::size_t kSignaturePrefixLength = 3;

constexpr int kLargestLzwCodeSize = 11;  // the minimum code size byte before the image data
constexpr int kLargestGiflibCodeSize = 8;  // what giflib's own setup of the decompression accepts

// The colours of an image that has neither a local nor a global table: grey level i at index i.
constexpr std::size_t kDefaultTableSize = 256;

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

// "the first image", "image 3".
std::string ImageName(int number) { return number == 1 ? "the first image" : "image " + std::to_string(number); }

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
  gif::CheckLzwDataHoldsImage(gif, source, ImageName(number));
  const std::size_t count = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
  std::vector<std::uint8_t> stream =
      gif::DecodeLzwPixels(codes, source, count, codeSize, static_cast<int>(frame.palette.size()));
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
