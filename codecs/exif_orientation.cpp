// SPDX-License-Identifier: GPL-3.0-or-later
// The Exif APP1 segment's Orientation tag, read from the JPEG file's bytes without libjpeg (which would
// keep every APP1 segment it saves in memory), and the placement of stored rows that it asks for.
#include "codecs/exif_orientation.h"

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "base/byte_file.h"

namespace vitrello {

namespace {

// Marker codes, the byte after 0xFF.
constexpr std::uint8_t kApp1 = 0xE1;  // Exif (and XMP) data
constexpr std::uint8_t kSos = 0xDA;   // start of scan: the header segments end here
constexpr std::uint8_t kEoi = 0xD9;   // end of image
constexpr std::uint8_t kTem = 0x01;   // a marker without a length, as are RST0-RST7
constexpr std::uint8_t kRst0 = 0xD0;
constexpr std::uint8_t kRst7 = 0xD7;

constexpr std::size_t kFirstSegment = 2;  // after the start-of-image marker FF D8
constexpr char kExifName[6] = {'E', 'x', 'i', 'f', '\0', '\0'};  // the start of an Exif APP1 payload

// The TIFF structure that follows the Exif name, offsets from its first byte.
constexpr std::size_t kTiffHeaderSize = 8;   // byte order "II" or "MM", 42, offset of the first directory
constexpr std::size_t kEntrySize = 12;       // tag, type, count, value (or its offset)
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;

// Bounded reads of 16- and 32-bit values in the byte order of the TIFF header.
class TiffBytes {
 public:
  TiffBytes(std::span<const std::uint8_t> bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

  bool Holds(std::size_t at, std::size_t size) const { return at <= bytes_.size() && size <= bytes_.size() - at; }

  // A value of `size` bytes (at most 4); none when it lies past the end.
  std::optional<std::uint32_t> Read(std::size_t at, std::size_t size) const {
    if (!Holds(at, size)) return std::nullopt;
    return static_cast<std::uint32_t>(GetUint(bytes_, at, size, bigEndian_));
  }

 private:
  std::span<const std::uint8_t> bytes_;
  bool bigEndian_;
};

// The Orientation tag of the first directory (IFD0) of the TIFF structure in an Exif payload.
Orientation OrientationInTiff(std::span<const std::uint8_t> tiff) {
  if (tiff.size() < kTiffHeaderSize) return Orientation::kAsStored;
  bool bigEndian = tiff[0] == 'M' && tiff[1] == 'M';
  if (!bigEndian && !(tiff[0] == 'I' && tiff[1] == 'I')) return Orientation::kAsStored;
  TiffBytes bytes(tiff, bigEndian);
  if (bytes.Read(2, 2) != 42u) return Orientation::kAsStored;
  std::optional<std::uint32_t> directory = bytes.Read(4, 4);
  std::optional<std::uint32_t> entries = directory ? bytes.Read(*directory, 2) : std::nullopt;
  // A directory that does not fit in the block is broken, whatever its first entries say.
  if (!entries || !bytes.Holds(std::size_t{*directory} + 2, kEntrySize * *entries)) return Orientation::kAsStored;
  for (std::uint32_t i = 0; i < *entries; ++i) {
    std::size_t entry = std::size_t{*directory} + 2 + kEntrySize * i;
    if (bytes.Read(entry, 2) != kOrientationTag) continue;
    std::optional<std::uint32_t> type = bytes.Read(entry + 2, 2);
    std::optional<std::uint32_t> count = bytes.Read(entry + 4, 4);
    if (count != 1u || (type != kTypeShort && type != kTypeLong)) return Orientation::kAsStored;
    std::optional<std::uint32_t> value = bytes.Read(entry + 8, *type == kTypeShort ? 2 : 4);
    if (!value || *value < 1 || *value > 8) return Orientation::kAsStored;
    return static_cast<Orientation>(*value);
  }
  return Orientation::kAsStored;
}

}  // namespace

Orientation JpegExifOrientation(std::span<const std::uint8_t> file) {
  std::size_t at = kFirstSegment;
  while (at < file.size() && file[at] == 0xFF) {
    while (at < file.size() && file[at] == 0xFF) ++at;  // fill bytes before the marker code
    if (at >= file.size()) break;
    std::uint8_t marker = file[at++];
    if (marker == kSos || marker == kEoi) break;
    if (marker == kTem || (marker >= kRst0 && marker <= kRst7)) continue;
    if (at + 2 > file.size()) break;
    std::size_t length = std::size_t{file[at]} << 8 | file[at + 1];  // counts itself, not the marker
    if (length < 2 || length > file.size() - at) break;
    std::span<const std::uint8_t> payload = file.subspan(at + 2, length - 2);
    if (marker == kApp1 && payload.size() >= sizeof kExifName &&
        std::memcmp(payload.data(), kExifName, sizeof kExifName) == 0) {
      return OrientationInTiff(payload.subspan(sizeof kExifName));
    }
    at += length;
  }
  return Orientation::kAsStored;
}

UprightPlacement::UprightPlacement(Orientation orientation, std::uint32_t storedWidth, std::uint32_t storedHeight,
                                   std::size_t pixelBytes)
    : orientation_(orientation), storedWidth_(storedWidth), storedHeight_(storedHeight), pixelBytes_(pixelBytes) {
  const std::int64_t lastColumn = std::int64_t{storedWidth} - 1;
  const std::int64_t lastRow = std::int64_t{storedHeight} - 1;
  const std::int64_t upright = UprightWidth();  // pixels per upright row
  switch (orientation) {
    case Orientation::kAsStored: origin_ = 0, columnStep_ = 1, rowStep_ = upright; break;
    case Orientation::kMirrored: origin_ = lastColumn, columnStep_ = -1, rowStep_ = upright; break;
    case Orientation::kTurnedHalfway:
      origin_ = lastRow * upright + lastColumn, columnStep_ = -1, rowStep_ = -upright;
      break;
    case Orientation::kFlipped: origin_ = lastRow * upright, columnStep_ = 1, rowStep_ = -upright; break;
    case Orientation::kTransposed: origin_ = 0, columnStep_ = upright, rowStep_ = 1; break;
    case Orientation::kTurnedClockwise: origin_ = lastRow, columnStep_ = upright, rowStep_ = -1; break;
    case Orientation::kTransverse:
      origin_ = lastColumn * upright + lastRow, columnStep_ = -upright, rowStep_ = -1;
      break;
    case Orientation::kTurnedAnticlockwise: origin_ = lastColumn * upright, columnStep_ = -upright, rowStep_ = 1; break;
  }
}

std::uint32_t UprightPlacement::UprightWidth() const {
  return static_cast<int>(orientation_) >= static_cast<int>(Orientation::kTransposed) ? storedHeight_ : storedWidth_;
}

std::uint32_t UprightPlacement::UprightHeight() const {
  return static_cast<int>(orientation_) >= static_cast<int>(Orientation::kTransposed) ? storedWidth_ : storedHeight_;
}

namespace {

// Copies one stored row of `Bytes`-byte pixels to its places, from `to` on in steps of `step` pixels.
template <std::size_t Bytes>
void PlaceRow(const std::uint8_t* from, std::uint32_t width, std::int64_t to, std::int64_t step,
              std::uint8_t* upright) {
  for (std::uint32_t column = 0; column < width; ++column, to += step, from += Bytes) {
    std::memcpy(upright + static_cast<std::size_t>(to) * Bytes, from, Bytes);
  }
}

}  // namespace

void UprightPlacement::Place(const std::uint8_t* rows, std::uint32_t firstRow, std::uint32_t count,
                             std::uint8_t* upright) const {
  const std::size_t rowBytes = std::size_t{storedWidth_} * pixelBytes_;
  for (std::uint32_t row = 0; row < count; ++row) {
    const std::uint8_t* from = rows + row * rowBytes;
    const std::int64_t to = origin_ + std::int64_t{firstRow + row} * rowStep_;
    if (pixelBytes_ == 1) PlaceRow<1>(from, storedWidth_, to, columnStep_, upright);
    else PlaceRow<3>(from, storedWidth_, to, columnStep_, upright);
  }
}

void TurnUpright(Image& image, Orientation orientation) {
  if (orientation == Orientation::kAsStored) return;
  const auto width = static_cast<std::uint32_t>(image.width);
  const auto height = static_cast<std::uint32_t>(image.height);
  const UprightPlacement placement(orientation, width, height, image.IsPaletted() ? 1 : 3);
  std::vector<std::uint8_t> upright(image.pixels.size());
  placement.Place(image.pixels.data(), 0, height, upright.data());
  image.pixels = std::move(upright);
  image.width = static_cast<std::int32_t>(placement.UprightWidth());
  image.height = static_cast<std::int32_t>(placement.UprightHeight());
}

}  // namespace vitrello
