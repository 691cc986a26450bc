// The transparency patch of a saved GIF file and the switch that turns its transparency off again.
#include "imagefiles/gif_transparency.h"

#include <span>
#include <string_view>

#include "base/runtime_error.h"

namespace vitrello {

namespace {

constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::uint8_t kTransparencyOn = 0x01;  // packed fields: transparent colour flag alone
constexpr std::uint8_t kFillByte = 0x20;        // pads the file after the trailer
constexpr std::uint64_t kBlockSize = 8;         // the block, and the small step of the tail's move
constexpr std::uint64_t kLargeMove = 256;       // the large step of the tail's move
constexpr std::string_view kSignature89a = "GIF89a";

bool IsPaletteIndex(std::int16_t index) { return index >= 0 && index <= 255; }

std::uint8_t IndexOrZero(std::int16_t index) {
  return IsPaletteIndex(index) ? static_cast<std::uint8_t>(index) : 0;
}

[[noreturn]] void RaiseTooShort(const ByteFile& file, std::uint64_t length, std::uint64_t offset) {
  Raise(kErrPastEndOfFile, std::string(ErrorText(kErrPastEndOfFile)) + ": " + file.Path() + " has " +
                               std::to_string(length) + " bytes, too short for offset " +
                               std::to_string(offset));
}

void WriteScreenDescriptor(ByteFile& file, const GifPatchInput& input, std::uint8_t& sourcePacked) {
  std::array<std::uint8_t, 2> field{};
  PutLe16(field, 0, static_cast<std::uint16_t>(input.imageWidth));
  file.WriteAt(kScreenWidthOffset, field);
  PutLe16(field, 0, static_cast<std::uint16_t>(input.imageHeight));
  file.WriteAt(kScreenHeightOffset, field);
  sourcePacked = PatchedPackedFields(sourcePacked);
  file.WriteByteAt(kScreenPackedOffset, sourcePacked);
  file.WriteByteAt(kBackgroundIndexOffset, IndexOrZero(input.transpIndex));
  file.WriteByteAt(kAspectRatioOffset, input.sourceAspect);
}

void WriteSignature89a(ByteFile& file) {
  file.WriteAt(kGifSignatureOffset,
               {reinterpret_cast<const std::uint8_t*>(kSignature89a.data()), kSignature89a.size()});
}

// Moves everything from 781 on up by 8 bytes and writes the block in the gap. The file is first
// lengthened to its final size, so that a full disk shows before any byte has moved; the tail is padded
// with 1-8 fill bytes so that it moves in whole steps of 256 and then 8 bytes, from the end backwards.
void InsertBlock(ByteFile& file, const TransparencyBlock& block) {
  const std::uint64_t length = file.Length();
  const std::uint64_t fill = kBlockSize - (length - kFirstBlockOffset) % kBlockSize;
  const std::uint64_t padded = length + fill;
  file.Extend(padded + kBlockSize);
  std::array<std::uint8_t, kBlockSize> spaces{};
  spaces.fill(kFillByte);
  file.WriteAt(length, std::span(spaces).first(fill));

  std::array<std::uint8_t, kLargeMove> buffer{};
  std::uint64_t boundary = padded;  // one past the last byte not yet moved
  while (boundary >= kFirstBlockOffset + kLargeMove) {
    boundary -= kLargeMove;
    file.ReadAt(boundary, buffer);
    file.WriteAt(boundary + kBlockSize, buffer);
  }
  std::span<std::uint8_t> step = std::span(buffer).first(kBlockSize);
  while (boundary >= kFirstBlockOffset + kBlockSize) {
    boundary -= kBlockSize;
    file.ReadAt(boundary, step);
    file.WriteAt(boundary + kBlockSize, step);
  }
  file.WriteAt(kFirstBlockOffset, block.Bytes());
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

void GifTransparencyFile::Close() { file_.Close(); }

void GifTransparencyFile::CheckHoldsFlags() {
  const std::uint64_t length = file_.Length();
  if (length <= kBlockFlagsOffset) RaiseTooShort(file_, length, kBlockFlagsOffset);
}

}  // namespace vitrello
