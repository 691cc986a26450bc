// SPDX-License-Identifier: GPL-3.0-or-later
// WebP files read through libwebp from memory: a still picture through its decoder, an animation's
// first frame through its demuxer and decoder, placed on the animation's canvas here.
//
// The RIFF layout is checked here first, so that a file whose data end before its picture does, or whose
// lossy data cannot hold the picture, is refused before libwebp allocates it. libwebp takes the memory of
// the decoded picture as it decodes it: a file that breaks off costs what it gave. Lossless data have no
// largest ratio (a prefix code of one symbol takes no bits), so they are checked only for lying within
// the file.
#include "codecs/webp_codec.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/byte_file.h"
#include "base/runtime_error.h"
#include "codecs/alpha_flattening.h"

namespace vitrello {
namespace {

constexpr std::string_view kFormat = "WebP";

// The RIFF container: "RIFF", the size of what follows (u32), "WEBP", then the chunks, each a type of
// four characters, its data's size (u32), the data and a pad byte after an odd size. All little-endian.
constexpr std::size_t kRiffSizeOffset = 4;
constexpr std::size_t kFormTypeOffset = 8;
constexpr std::size_t kFirstChunkOffset = 12;
constexpr std::size_t kChunkHeaderSize = 8;
constexpr std::size_t kRiffHeaderSize = 8;  // "RIFF" and the size, which counts what follows them

// VP8X (the extended format): the flags byte, then the canvas's width - 1 at 4 and height - 1 at 7 (u24).
constexpr std::size_t kVp8xFlagsOffset = 0;
constexpr std::size_t kVp8xWidthOffset = 4;
constexpr std::size_t kVp8xHeightOffset = 7;
constexpr std::size_t kVp8xSize = 10;
constexpr std::uint8_t kAnimationFlag = 0x02;

// VP8 (lossy): the frame tag (u24, bits 5-23 the first partition's size), the start code 9D 01 2A, the
// width and the height (u16, 14 bits each; the top two bits scale the picture and leave its size).
constexpr std::size_t kVp8FrameTagOffset = 0;
constexpr std::size_t kVp8WidthOffset = 6;
constexpr std::size_t kVp8HeightOffset = 8;
constexpr std::size_t kVp8HeaderSize = 10;
constexpr unsigned kFirstPartitionShift = 5;
constexpr std::uint32_t kSideMask = 0x3FFF;

// VP8L (lossless): the signature byte 0x2F, then width - 1 and height - 1 in 14 bits each (u32 from bit 0).
constexpr std::uint8_t kVp8lSignature = 0x2F;
constexpr std::size_t kVp8lSidesOffset = 1;
constexpr std::size_t kVp8lHeaderSize = 5;
constexpr unsigned kVp8lHeightShift = 14;

// ANMF (an animation's frame): 16 bytes of position, size, duration and flags, then the frame's chunks.
constexpr std::size_t kAnmfHeaderSize = 16;

// The first partition of a lossy picture holds each 16 x 16 macroblock's prediction modes, coded against
// fixed probabilities in a key frame: the luma mode takes at least log2(256 / 145) = 0.82 bits and the
// chroma mode log2(256 / 142) = 0.85. A byte then holds the modes of at most 16 / 3 macroblocks (1.5 bits
// each, below their least), and the boolean decoder's first two bytes come on top.
constexpr std::uint64_t kMacroblockSide = 16;
constexpr std::uint64_t kMacroblocksPerThreeBytes = 16;
constexpr std::uint64_t kBoolDecoderStartBytes = 2;

struct Chunk {
  std::string_view type;
  std::uint64_t at;    // the chunk's header
  std::uint64_t size;  // its data's
  std::uint64_t Data() const { return at + kChunkHeaderSize; }
  std::uint64_t DataEnd() const { return Data() + size; }
  std::uint64_t End() const { return DataEnd() + (size & 1); }
};

std::uint32_t GetLe24(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(GetUint(bytes, at, 3, false));
}

// The chunk whose header lies at `at`, when all of its header is in bytes.
std::optional<Chunk> ChunkAt(std::span<const std::uint8_t> bytes, std::uint64_t at) {
  if (at > bytes.size() || bytes.size() - at < kChunkHeaderSize) return std::nullopt;
  const auto offset = static_cast<std::size_t>(at);
  return Chunk{std::string_view(reinterpret_cast<const char*>(bytes.data() + offset), 4), at,
               GetLe32(bytes, offset + 4)};
}

std::string ChunkName(const Chunk& chunk) {
  std::string name(chunk.type);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return "the " + name + " chunk at byte " + std::to_string(chunk.at);
}

std::uint64_t Macroblocks(std::int64_t side) {
  return (static_cast<std::uint64_t>(side) + kMacroblockSide - 1) / kMacroblockSide;
}

// The checks of one walk over the file's chunks, with as many of its bytes as are at hand.
class ChunkChecks {
 public:
  ChunkChecks(std::span<const std::uint8_t> bytes, std::uint64_t riffEnd) : bytes_(bytes), riffEnd_(riffEnd) {}

  // Checks the chunks from `at` up to `end`: each must end within it, an image chunk's picture must open
  // and lossy data hold their picture. Stops at the first image chunk, looking into an animation's first
  // frame for it, and returns the size that chunk declares; none when the bytes at hand show none.
  std::optional<PictureSize> ImageChunks(std::uint64_t at, std::uint64_t end) const {
    for (std::optional<Chunk> chunk = ChunkAt(bytes_, at); chunk; chunk = ChunkAt(bytes_, chunk->End())) {
      if (chunk->DataEnd() > end) {
        RaiseInvalidPicture(kFormat, ChunkName(*chunk) + " with " + std::to_string(chunk->size) +
                                         " bytes of data runs past the end of " +
                                         (end == riffEnd_ ? "the RIFF chunk" : "its frame") + " at byte " +
                                         std::to_string(end));
      }
      if (chunk->type == "VP8 ") return LossyChunk(*chunk);
      if (chunk->type == "VP8L") return LosslessChunk(*chunk);
      if (chunk->type == "ANMF") return ImageChunks(chunk->Data() + kAnmfHeaderSize, chunk->DataEnd());
      if (chunk->End() >= end) break;
    }
    return std::nullopt;
  }

 private:
  // The data of `chunk` that are at hand.
  std::span<const std::uint8_t> DataAtHand(const Chunk& chunk) const {
    const std::uint64_t end = std::min<std::uint64_t>(chunk.DataEnd(), bytes_.size());
    return bytes_.subspan(static_cast<std::size_t>(chunk.Data()), static_cast<std::size_t>(end - chunk.Data()));
  }

  std::optional<PictureSize> LossyChunk(const Chunk& chunk) const {
    std::span<const std::uint8_t> data = DataAtHand(chunk);
    if (data.size() < kVp8HeaderSize) return std::nullopt;  // libwebp says what is missing
    const PictureSize size{GetLe16(data, kVp8WidthOffset) & kSideMask, GetLe16(data, kVp8HeightOffset) & kSideMask};
    CheckImageSize(size.width, size.height, kFormat);
    const std::uint64_t partition = GetLe24(data, kVp8FrameTagOffset) >> kFirstPartitionShift;
    const std::uint64_t held = std::min(partition, chunk.size - kVp8HeaderSize);
    const std::uint64_t macroblocks = Macroblocks(size.width) * Macroblocks(size.height);
    if (macroblocks * 3 > (held + kBoolDecoderStartBytes) * kMacroblocksPerThreeBytes) {
      RaiseInvalidPicture(kFormat, "the " + std::to_string(held) + " bytes of the first partition in " +
                                       ChunkName(chunk) + " cannot hold the modes of its " +
                                       std::to_string(size.width) + " x " + std::to_string(size.height) +
                                       " pixels (" + std::to_string(macroblocks) +
                                       " macroblocks, each taking at least 1.5 bits)");
    }
    return size;
  }

  std::optional<PictureSize> LosslessChunk(const Chunk& chunk) const {
    std::span<const std::uint8_t> data = DataAtHand(chunk);
    if (data.size() < kVp8lHeaderSize || data[0] != kVp8lSignature) return std::nullopt;  // libwebp refuses it
    const std::uint32_t sides = GetLe32(data, kVp8lSidesOffset);
    const PictureSize size{(sides & kSideMask) + 1, ((sides >> kVp8lHeightShift) & kSideMask) + 1};
    CheckImageSize(size.width, size.height, kFormat);
    return size;
  }

  std::span<const std::uint8_t> bytes_;
  std::uint64_t riffEnd_;
};

// What the checks of the file's start found.
struct Layout {
  PictureSize size;       // the canvas's, or the image chunk's
  std::uint64_t riffEnd;  // where the RIFF chunk ends
  bool animated = false;
};

bool IsWebp(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kFirstChunkOffset && std::equal(bytes.begin(), bytes.begin() + 4, "RIFF") &&
         std::equal(bytes.begin() + kFormTypeOffset, bytes.begin() + kFirstChunkOffset, "WEBP");
}

// The VP8X chunk's canvas and animation flag, when the file starts with one.
void ReadExtendedHeader(std::span<const std::uint8_t> bytes, Layout& layout) {
  std::optional<Chunk> first = ChunkAt(bytes, kFirstChunkOffset);
  if (!first || first->type != "VP8X") return;
  std::span<const std::uint8_t> data = bytes.subspan(static_cast<std::size_t>(first->Data()));
  if (first->size < kVp8xSize || data.size() < kVp8xSize) {
    RaiseInvalidPicture(kFormat, "the VP8X chunk holds " + std::to_string(first->size) + " bytes, not " +
                                     std::to_string(kVp8xSize));
  }
  layout.size = {GetLe24(data, kVp8xWidthOffset) + 1, GetLe24(data, kVp8xHeightOffset) + 1};
  layout.animated = (data[kVp8xFlagsOffset] & kAnimationFlag) != 0;
  CheckImageSize(layout.size.width, layout.size.height, kFormat);
}

// The checks of WebpFileHeader on the bytes at hand, of a file of fileSize bytes that starts as a WebP
// file does.
Layout CheckLayout(std::span<const std::uint8_t> bytes, std::uint64_t fileSize) {
  Layout layout;
  layout.riffEnd = kRiffHeaderSize + std::uint64_t{GetLe32(bytes, kRiffSizeOffset)};
  if (layout.riffEnd > fileSize) {
    RaiseInvalidPicture(kFormat, "the file ends at byte " + std::to_string(fileSize) +
                                     ", before its RIFF chunk does at byte " + std::to_string(layout.riffEnd));
  }
  if (layout.riffEnd < kFirstChunkOffset + kChunkHeaderSize) {
    RaiseInvalidPicture(kFormat, "the RIFF chunk of " + std::to_string(layout.riffEnd) + " bytes holds no chunk");
  }
  ReadExtendedHeader(bytes, layout);
  const std::optional<PictureSize> imageSize =
      ChunkChecks(bytes, layout.riffEnd).ImageChunks(kFirstChunkOffset, layout.riffEnd);
  if (layout.size.width == 0 && imageSize) layout.size = *imageSize;
  return layout;
}

// --- Decoding through libwebp. ---

[[noreturn]] void RaiseStatus(VP8StatusCode status, const std::string& what) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: Raise(kErrOutOfMemory, "WebP: libwebp found no memory for " + what);
    case VP8_STATUS_NOT_ENOUGH_DATA: RaiseInvalidPicture(kFormat, "the file ends before " + what + " does");
    case VP8_STATUS_BITSTREAM_ERROR:
      RaiseInvalidPicture(kFormat, what + " cannot be decoded (libwebp finds its data broken)");
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      RaiseInvalidPicture(kFormat, what + " uses a feature that libwebp does not decode");
    default: break;
  }
  RaiseInvalidPicture(kFormat, what + " cannot be decoded (libwebp status " + std::to_string(status) + ")");
}

// A picture libwebp decoded, as red, green, blue (and with alpha, alpha) bytes in memory that libwebp
// took as it decoded them.
class DecodedPicture {
 public:
  // Decodes `data` (a file, or an animation frame's chunks); raises as DecodeWebp does, naming `what`.
  DecodedPicture(std::span<const std::uint8_t> data, bool withAlpha, const std::string& what) {
    if (!WebPInitDecoderConfig(&config_)) Raise(kErrInvalidCall, "WebP: libwebp's decoder does not match its header");
    config_.output.colorspace = withAlpha ? MODE_RGBA : MODE_RGB;
    VP8StatusCode status = WebPDecode(data.data(), data.size(), &config_);
    if (status != VP8_STATUS_OK) RaiseStatus(status, what);
  }
  DecodedPicture(const DecodedPicture&) = delete;
  DecodedPicture& operator=(const DecodedPicture&) = delete;
  ~DecodedPicture() { WebPFreeDecBuffer(&config_.output); }

  std::int32_t Width() const { return config_.output.width; }
  std::int32_t Height() const { return config_.output.height; }
  // Its bytes, row after row without padding.
  std::vector<std::uint8_t> Bytes() const {
    const std::uint8_t* bytes = config_.output.u.RGBA.rgba;
    return std::vector<std::uint8_t>(bytes, bytes + config_.output.u.RGBA.size);
  }

 private:
  WebPDecoderConfig config_{};
};

// A still picture, its alpha flattened onto the transparent colour.
Image DecodeStill(std::span<const std::uint8_t> file) {
  WebPBitstreamFeatures features{};
  VP8StatusCode status = WebPGetFeatures(file.data(), file.size(), &features);
  if (status != VP8_STATUS_OK) RaiseStatus(status, "the header");
  const DecodedPicture decoded(file, features.has_alpha != 0, "the picture");
  Image image;
  image.width = decoded.Width();
  image.height = decoded.Height();
  image.pixels = decoded.Bytes();
  if (features.has_alpha) FlattenOnto(image.pixels, TransparentColor(image.pixels));
  return image;
}

struct DemuxDeleter {
  void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
using Demuxer = std::unique_ptr<WebPDemuxer, DemuxDeleter>;

// libwebp's demuxer of the whole file, which points into the file's bytes; null for a file it refuses.
Demuxer Demux(std::span<const std::uint8_t> file) {
  const WebPData data{file.data(), file.size()};
  return Demuxer(WebPDemux(&data));
}

// An animation frame as it lies on the canvas.
struct PlacedFrame {
  std::span<const std::uint8_t> chunks;  // its ALPH, VP8 or VP8L chunks, in the file's bytes
  std::int32_t x = 0;
  std::int32_t y = 0;
};

PlacedFrame FirstFrame(const Demuxer& demux) {
  WebPIterator frame{};
  if (!WebPDemuxGetFrame(demux.get(), 1, &frame)) RaiseInvalidPicture(kFormat, "the animation has no frame");
  PlacedFrame placed{{frame.fragment.bytes, frame.fragment.size}, frame.x_offset, frame.y_offset};
  WebPDemuxReleaseIterator(&frame);
  return placed;
}

// Of a frame's rows (red, green, blue), the canvas: the frame at (x, y), every other pixel `around`.
void PlaceOnCanvas(const std::vector<std::uint8_t>& frame, std::int32_t frameWidth, const PlacedFrame& placed,
                   Rgb around, Image& canvas) {
  const std::size_t canvasRow = 3 * static_cast<std::size_t>(canvas.width);
  const std::size_t frameRow = 3 * static_cast<std::size_t>(frameWidth);
  canvas.pixels.resize(canvasRow * static_cast<std::size_t>(canvas.height));
  for (std::size_t at = 0; at < canvas.pixels.size(); at += 3) {
    canvas.pixels[at] = around.red;
    canvas.pixels[at + 1] = around.green;
    canvas.pixels[at + 2] = around.blue;
  }
  const std::size_t left = 3 * static_cast<std::size_t>(placed.x);
  for (std::size_t row = 0; row * frameRow < frame.size(); ++row) {
    std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(row * frameRow), frameRow,
                canvas.pixels.begin() + static_cast<std::ptrdiff_t>((placed.y + row) * canvasRow + left));
  }
}

// The first frame of an animation on the canvas: the frame as it decodes, and the rest of the canvas
// transparent, as a browser shows the animation's start; then made opaque as a still picture is.
Image DecodeFirstFrame(std::span<const std::uint8_t> file) {
  const Demuxer demux = Demux(file);
  if (!demux) RaiseInvalidPicture(kFormat, "libwebp's demuxer cannot take the animation's chunks apart");
  const PlacedFrame placed = FirstFrame(demux);
  const DecodedPicture decoded(placed.chunks, true, "the first frame");
  Image canvas;
  canvas.width = static_cast<std::int32_t>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
  canvas.height = static_cast<std::int32_t>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
  if (placed.x + decoded.Width() > canvas.width || placed.y + decoded.Height() > canvas.height) {
    RaiseInvalidPicture(kFormat, "the first frame (" + std::to_string(decoded.Width()) + " x " +
                                     std::to_string(decoded.Height()) + " at " + std::to_string(placed.x) + ", " +
                                     std::to_string(placed.y) + ") reaches past the canvas");
  }
  std::vector<std::uint8_t> frame = decoded.Bytes();
  const bool covers = decoded.Width() == canvas.width && decoded.Height() == canvas.height;
  // The canvas around the frame is fully transparent black, and one such sample counts it.
  if (!covers) frame.insert(frame.end(), {0, 0, 0, 0});
  const Rgb transparent = TransparentColor(frame);
  if (!covers) frame.resize(frame.size() - 4);
  FlattenOnto(frame, transparent);
  if (covers) {
    canvas.pixels = std::move(frame);
  } else {
    PlaceOnCanvas(frame, decoded.Width(), placed, transparent, canvas);
  }
  return canvas;
}

}  // namespace

FileHeader WebpFileHeader(std::span<const std::uint8_t> start, std::uint64_t fileSize) {
  if (!IsWebp(start)) return FileHeader{{}, fileSize};
  const Layout layout = CheckLayout(start, fileSize);
  return FileHeader{layout.size, std::min(layout.riffEnd, fileSize)};
}

Image DecodeWebp(std::span<const std::uint8_t> file) {
  if (!IsWebp(file)) RaiseInvalidPicture(kFormat, "not a WebP file");
  const Layout layout = CheckLayout(file, file.size());
  return layout.animated ? DecodeFirstFrame(file) : DecodeStill(file);
}

std::int32_t WebpFrameCount(std::span<const std::uint8_t> file) {
  WebPBitstreamFeatures features{};
  if (WebPGetFeatures(file.data(), file.size(), &features) != VP8_STATUS_OK || !features.has_animation) return 1;
  const Demuxer demux = Demux(file);
  if (!demux) return 1;
  return static_cast<std::int32_t>(WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT));
}

}  // namespace vitrello
