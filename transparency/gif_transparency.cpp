// SPDX-License-Identifier: GPL-3.0-or-later
// The transparency patch of a saved GIF file and the switch that turns its transparency off again, which
// finds the first image's Graphic Control Extension in GIF 89a files of other programs.
#include "transparency/gif_transparency.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/runtime_error.h"

namespace vitrello {

namespace {

constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kGraphicControlLabel = 0xF9;
constexpr std::uint8_t kPlainTextLabel = 0x01;     // a graphic block of its own, as an image is
constexpr std::uint8_t kGraphicControlSize = 0x04;
constexpr std::uint8_t kTransparencyOn = 0x01;  // packed fields: transparent colour flag alone
constexpr std::uint8_t kTransparentColorFlag = 0x01;  // bit 0 of a Graphic Control Extension's packed fields
constexpr std::uint8_t kGlobalTableFlag = 0x80;       // bit 7 of the screen descriptor's packed fields
constexpr std::uint8_t kTableSizeBits = 0x07;         // the table holds 2 to the power (n + 1) entries
constexpr std::uint64_t kScreenDescriptorEnd = 13;     // the global colour table, when there is one
constexpr std::uint8_t kFillByte = 0x20;        // pads the file after the trailer
constexpr std::uint64_t kBlockSize = 8;         // the block, and the tail's length is a multiple of it
constexpr std::uint64_t kLargeMove = 1 << 20;   // the step of the tail's move, in bytes
constexpr std::string_view kSignature89a = "GIF89a";

bool IsPaletteIndex(std::int16_t index) { return index >= 0 && index <= 255; }

std::uint8_t IndexOrZero(std::int16_t index) {
  return IsPaletteIndex(index) ? static_cast<std::uint8_t>(index) : 0;
}

[[noreturn]] void RaiseTooShort(const ByteFile& file, std::uint64_t length, std::uint64_t offset) {
  Raise(kErrPastEndOfFile, file.Path() + " has " +
                               std::to_string(length) + " bytes, too short for offset " +
                               std::to_string(offset));
}

void WriteScreenDescriptor(ByteFile& file, const GifPatchInput& input, std::uint8_t& sourcePacked) {
  file.WriteAt(kScreenWidthOffset, PatchedScreenFields(input, sourcePacked));
}

// The number of spaces that pad a tail of this length (from 781 on) to whole blocks: 1 to 8.
std::uint64_t FillCount(std::uint64_t length) { return kBlockSize - (length - kFirstBlockOffset) % kBlockSize; }

void WriteSignature89a(ByteFile& file) {
  file.WriteAt(kGifSignatureOffset,
               {reinterpret_cast<const std::uint8_t*>(kSignature89a.data()), kSignature89a.size()});
}

// Moves everything from 781 on up by 8 bytes and writes the block in the gap. The file is first
// lengthened to its final size, so that a full disk shows before any byte has moved; the tail is padded
// with 1-8 fill bytes so that it moves in whole blocks of 8, from the end backwards: large moves of
// kLargeMove bytes, then one move of what is left, each read whole before it is written 8 bytes higher.
void InsertBlock(ByteFile& file, const TransparencyBlock& block) {
  const std::uint64_t length = file.Length();
  const std::uint64_t fill = FillCount(length);
  const std::uint64_t padded = length + fill;
  file.Extend(padded + kBlockSize);
  std::array<std::uint8_t, kBlockSize> spaces{};
  spaces.fill(kFillByte);
  file.WriteAt(length, std::span(spaces).first(fill));

  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min(kLargeMove, padded - kFirstBlockOffset)));
  std::uint64_t boundary = padded;  // one past the last byte not yet moved
  while (boundary > kFirstBlockOffset) {
    const std::uint64_t step = std::min<std::uint64_t>(buffer.size(), boundary - kFirstBlockOffset);
    boundary -= step;
    std::span<std::uint8_t> part = std::span(buffer).first(static_cast<std::size_t>(step));
    file.ReadAt(boundary, part);
    file.WriteAt(boundary + kBlockSize, part);
  }
  file.WriteAt(kFirstBlockOffset, block.Bytes());
}

// What the walk of a GIF's blocks finds: the packed fields of the control block that applies to each
// image, the first image's apart.
struct ImageControls {
  bool broken = false;  // a block before the first image runs past the end or is of no known kind
  std::optional<std::uint64_t> first;  // none: the first image has no control block, or there is no image
  std::vector<std::uint64_t> later;    // of the later images that have one
};

// Walks the blocks from the end of the global colour table to the trailer, skipping every extension and
// image by its sub-blocks; a Graphic Control Extension applies to the next image unless a plain text
// block takes it first. A file that ends with its trailer before any image has none; a broken block after
// the first image ends the walk there.
ImageControls FindImageControls(ByteFile& file) {
  const std::uint64_t length = file.Length();
  auto byteAt = [&](std::uint64_t offset) -> std::optional<std::uint8_t> {
    if (offset >= length) return std::nullopt;
    return file.ReadByteAt(offset);
  };
  // The offset after the sub-blocks that start at `at`, up to and with the empty one; none past the end.
  auto afterSubBlocks = [&](std::uint64_t at) -> std::optional<std::uint64_t> {
    while (true) {
      std::optional<std::uint8_t> size = byteAt(at);
      if (!size) return std::nullopt;
      at += 1 + *size;
      if (*size == 0) return at;
    }
  };
  ImageControls found;
  bool imageSeen = false;
  auto end = [&]() {
    found.broken = !imageSeen;
    return found;
  };
  std::optional<std::uint8_t> packed = byteAt(kScreenPackedOffset);
  if (!packed) return end();
  std::uint64_t offset = kScreenDescriptorEnd;
  if (*packed & kGlobalTableFlag) offset += std::uint64_t{3} << ((*packed & kTableSizeBits) + 1);
  std::optional<std::uint64_t> control;
  while (true) {
    std::optional<std::uint8_t> introducer = byteAt(offset);
    if (introducer == kTrailer) return found;
    if (introducer == kImageSeparator) {
      if (!imageSeen) found.first = control;
      if (imageSeen && control) found.later.push_back(*control);
      imageSeen = true;
      control.reset();
      constexpr std::uint64_t kDescriptorSize = 10;  // separator, position, size, packed fields
      std::optional<std::uint8_t> imagePacked = byteAt(offset + kDescriptorSize - 1);
      if (!imagePacked) return end();
      std::uint64_t data = offset + kDescriptorSize + 1;  // after the LZW minimum code size
      if (*imagePacked & kGlobalTableFlag) data += std::uint64_t{3} << ((*imagePacked & kTableSizeBits) + 1);
      std::optional<std::uint64_t> after = afterSubBlocks(data);
      if (!after) return end();
      offset = *after;
      continue;
    }
    std::optional<std::uint8_t> label = byteAt(offset + 1);
    if (introducer != kExtensionIntroducer || !label) return end();
    const std::uint64_t subBlock = offset + 2;
    if (*label == kGraphicControlLabel && byteAt(subBlock) == kGraphicControlSize) {
      control = subBlock + 1;
    } else if (*label == kPlainTextLabel) {
      control.reset();
    }
    std::optional<std::uint64_t> after = afterSubBlocks(subBlock);
    if (!after) return end();
    offset = *after;
  }
}

}  // namespace

std::array<std::uint8_t, 8> TransparencyBlock::Bytes() const {
  std::array<std::uint8_t, 8> bytes{introducer, label, blockSize, packedFields, 0, 0, transparentIndex,
                                    terminator};
  PutLe16(bytes, 4, delayTime);
  return bytes;
}

TransparencyBlock MakeTransparencyBlock(const GifPatchInput& input) {
  TransparencyBlock block;
  block.packedFields = input.backgroundChosen ? kTransparencyOn : 0x00;
  block.transparentIndex = IndexOrZero(input.transpIndex);
  return block;
}

ScreenFields PatchedScreenFields(const GifPatchInput& input, std::uint8_t& sourcePacked) {
  ScreenFields fields{};
  PutLe16(fields, kScreenWidthOffset - kScreenWidthOffset, static_cast<std::uint16_t>(input.imageWidth));
  PutLe16(fields, kScreenHeightOffset - kScreenWidthOffset, static_cast<std::uint16_t>(input.imageHeight));
  sourcePacked = PatchedPackedFields(sourcePacked);
  fields[kScreenPackedOffset - kScreenWidthOffset] = sourcePacked;
  fields[kBackgroundIndexOffset - kScreenWidthOffset] = IndexOrZero(input.transpIndex);
  fields[kAspectRatioOffset - kScreenWidthOffset] = input.sourceAspect;
  return fields;
}

std::uint8_t PatchedPackedFields(std::uint8_t sourcePacked) {
  unsigned p = sourcePacked < 128 ? 128u : sourcePacked;
  return static_cast<std::uint8_t>(p - p % 8 + 7);
}

void PatchSavedGif(const std::string& path, const GifPatchInput& input, std::uint8_t& sourcePacked) {
  ByteFile file(path, ByteFile::Mode::kReadWrite);
  PatchSavedGif(file, input, sourcePacked);
  file.Close();
}

void PatchSavedGif(ByteFile& file, const GifPatchInput& input, std::uint8_t& sourcePacked) {
  const std::uint64_t length = file.Length();
  if (length <= kFirstBlockOffset) RaiseTooShort(file, length, kFirstBlockOffset);

  WriteScreenDescriptor(file, input, sourcePacked);
  switch (file.ReadByteAt(kFirstBlockOffset)) {
    case kImageSeparator:
      InsertBlock(file, MakeTransparencyBlock(input));
      WriteSignature89a(file);
      break;
    case kExtensionIntroducer:
      file.WriteAt(kFirstBlockOffset, MakeTransparencyBlock(input).Bytes());
      WriteSignature89a(file);
      break;
    default:
      break;
  }
}

void WritePatchedGif(ByteFile& file, std::span<const std::uint8_t> saved, const GifPatchInput& input,
                     std::uint8_t& sourcePacked) {
  if (saved.size() <= kFirstBlockOffset) RaiseTooShort(file, saved.size(), kFirstBlockOffset);
  std::array<std::uint8_t, kFirstBlockOffset> head{};
  std::copy_n(saved.begin(), head.size(), head.begin());
  const auto fields = PatchedScreenFields(input, sourcePacked);
  std::copy(fields.begin(), fields.end(), head.begin() + kScreenWidthOffset);
  const std::uint8_t first = saved[kFirstBlockOffset];
  if (first != kImageSeparator && first != kExtensionIntroducer) {
    file.WriteAt(0, head);
    file.WriteAt(kFirstBlockOffset, saved.subspan(kFirstBlockOffset));
    return;
  }
  std::copy(kSignature89a.begin(), kSignature89a.end(), head.begin() + kGifSignatureOffset);
  file.WriteAt(0, head);
  file.WriteAt(kFirstBlockOffset, MakeTransparencyBlock(input).Bytes());
  const std::uint64_t after = kFirstBlockOffset + kBlockSize;
  if (first == kExtensionIntroducer) {
    // The block takes the place of the 8 bytes at 781; a file shorter than that ends with it.
    if (saved.size() > after) file.WriteAt(after, saved.subspan(after));
    return;
  }
  file.WriteAt(after, saved.subspan(kFirstBlockOffset));
  std::array<std::uint8_t, kBlockSize> spaces{};
  spaces.fill(kFillByte);
  file.WriteAt(after + saved.size() - kFirstBlockOffset, std::span(spaces).first(FillCount(saved.size())));
}

GifTransparencyFile::GifTransparencyFile(const std::string& path)
    : file_(path, ByteFile::Mode::kReadWrite) {}

bool GifTransparencyFile::HasExtensionAt781() {
  if (file_.Length() <= kBlockFlagsOffset) return false;
  return file_.ReadByteAt(kFirstBlockOffset) == kExtensionIntroducer;
}

bool GifTransparencyFile::HasTransparencyOn() {
  CheckHoldsFlags();
  return file_.ReadByteAt(kBlockFlagsOffset) == kTransparencyOn;
}

void GifTransparencyFile::ClearTransparencyFlag() {
  CheckHoldsFlags();
  file_.WriteByteAt(kBlockFlagsOffset, 0x00);
}

GifTransparency GifTransparencyFile::FindTransparency() {
  transparencyFlags_.clear();
  if (!StartsWithGif89a()) return GifTransparency::kNotGif89a;
  ImageControls controls = FindImageControls(file_);
  if (HasThePatchsLayout()) {
    if (HasTransparencyOn()) transparencyFlags_.push_back(kBlockFlagsOffset);
  } else if (controls.broken) {
    return GifTransparency::kNotGif89a;
  } else if (controls.first && (file_.ReadByteAt(*controls.first) & kTransparentColorFlag)) {
    transparencyFlags_.push_back(*controls.first);
  }
  for (std::uint64_t flags : controls.later) {
    if (file_.ReadByteAt(flags) & kTransparentColorFlag) transparencyFlags_.push_back(flags);
  }
  return transparencyFlags_.empty() ? GifTransparency::kOff : GifTransparency::kOn;
}

void GifTransparencyFile::ClearTransparency() {
  if (transparencyFlags_.empty()) {
    Raise(kErrInvalidCall, file_.Path() +
                               " has no transparency found to clear");
  }
  for (std::uint64_t offset : transparencyFlags_) {
    const std::uint8_t flags = file_.ReadByteAt(offset);
    file_.WriteByteAt(offset, static_cast<std::uint8_t>(flags & ~kTransparentColorFlag));
  }
  transparencyFlags_.clear();
}

void GifTransparencyFile::Close() { file_.Close(); }

bool GifTransparencyFile::StartsWithGif89a() {
  std::array<std::uint8_t, kSignature89a.size()> signature{};
  if (file_.Length() < signature.size()) return false;
  file_.ReadAt(kGifSignatureOffset, signature);
  return std::equal(signature.begin(), signature.end(), kSignature89a.begin());
}

bool GifTransparencyFile::HasThePatchsLayout() {
  if (file_.Length() <= kBlockTerminatorOffset) return false;
  const std::uint8_t packed = file_.ReadByteAt(kScreenPackedOffset);
  std::array<std::uint8_t, 8> block{};
  file_.ReadAt(kFirstBlockOffset, block);
  const bool fullTable = (packed & kGlobalTableFlag) && (packed & kTableSizeBits) == kTableSizeBits;
  return fullTable && block[0] == kExtensionIntroducer && block[1] == kGraphicControlLabel &&
         block[2] == kGraphicControlSize && block[3] <= kTransparencyOn &&
         block[kBlockTerminatorOffset - kFirstBlockOffset] == 0x00;
}

void GifTransparencyFile::CheckHoldsFlags() {
  const std::uint64_t length = file_.Length();
  if (length <= kBlockFlagsOffset) RaiseTooShort(file_, length, kBlockFlagsOffset);
}

}  // namespace vitrello
