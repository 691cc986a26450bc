// SPDX-License-Identifier: GPL-3.0-or-later
#include "codecs/tiff_directory.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_file.h"
#include "base/input_file.h"
#include "picture/image.h"

namespace vitrello {
namespace {

constexpr std::string_view kFormat = "TIFF";

// File header: the byte order, a magic number, then where the first directory lies.
constexpr std::size_t kMagicOffset = 2;          // u16: 42 for TIFF, 43 for BigTIFF
constexpr std::size_t kFirstIfdOffset = 4;       // u32 in TIFF
constexpr std::size_t kBigFirstIfdOffset = 8;    // u64 in BigTIFF
constexpr std::uint16_t kClassicMagic = 42;
constexpr std::uint16_t kBigMagic = 43;
constexpr std::size_t kClassicEntrySize = 12;    // tag u16, type u16, count u32, value u32
constexpr std::size_t kBigEntrySize = 20;        // tag u16, type u16, count u64, value u64
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint16_t kTypeLong8 = 16;

class RawDirectory {
 public:
  struct Entry {
    std::size_t valuesAt = 0;  // where the values lie: inside the entry, or at its offset
    std::uint64_t count = 0;
    std::size_t typeSize = 0;  // 2, 4 or 8 for SHORT, LONG and LONG8; 0 for other types
  };

  // Raises 481 for a file that is not a TIFF. A directory that cannot be walked has no entries here;
  // libtiff reports it.
  explicit RawDirectory(std::span<const std::uint8_t> file) : file_(file) {
    bool little = file.size() >= 8 && file[0] == 'I' && file[1] == 'I';
    bigEndian_ = file.size() >= 8 && file[0] == 'M' && file[1] == 'M';
    std::uint64_t magic = (little || bigEndian_) ? Get(kMagicOffset, 2) : 0;
    if (magic != kClassicMagic && magic != kBigMagic) {
      RaiseInvalidPicture(kFormat, "not a TIFF file: it does not start with \"II\" or \"MM\" and the number 42");
    }
    bool big = magic == kBigMagic;
    if (big && file.size() < 16) RaiseInvalidPicture(kFormat, "the file ends inside the BigTIFF header");
    fieldSize_ = big ? 8 : 4;
    entrySize_ = big ? kBigEntrySize : kClassicEntrySize;
    std::size_t countSize = big ? 8 : 2;
    std::uint64_t ifd = big ? Get(kBigFirstIfdOffset, 8) : Get(kFirstIfdOffset, 4);
    if (ifd > file.size() || file.size() - ifd < countSize) return;
    first_ = ifd + countSize;
    std::uint64_t entries = Get(ifd, countSize);
    entries_ = std::min<std::uint64_t>(entries, (file.size() - first_) / entrySize_);
  }

  // The entry of `tag`, if the directory has it and its values lie inside the file.
  std::optional<Entry> Find(std::uint16_t tag) const {
    for (std::uint64_t i = 0; i < entries_; ++i) {
      std::size_t at = first_ + i * entrySize_;
      if (Get(at, 2) != tag) continue;
      std::uint64_t type = Get(at + 2, 2);
      Entry entry;
      entry.count = Get(at + 4, fieldSize_);
      entry.typeSize = type == kTypeShort ? 2 : type == kTypeLong ? 4 : type == kTypeLong8 ? 8 : 0;
      std::size_t valueField = at + 4 + fieldSize_;
      if (entry.typeSize == 0 || entry.count > file_.size() / entry.typeSize) return std::nullopt;
      std::uint64_t bytes = entry.count * entry.typeSize;
      std::uint64_t valuesAt = bytes <= fieldSize_ ? valueField : Get(valueField, fieldSize_);
      if (valuesAt > file_.size() || bytes > file_.size() - valuesAt) return std::nullopt;
      entry.valuesAt = valuesAt;
      return entry;
    }
    return std::nullopt;
  }

  std::uint64_t Value(const Entry& entry, std::uint64_t index) const {
    return Get(entry.valuesAt + index * entry.typeSize, entry.typeSize);
  }

  // The first value of `tag`, 0 when there is none.
  std::uint64_t FirstValue(std::uint16_t tag) const {
    std::optional<Entry> entry = Find(tag);
    return entry && entry->count > 0 ? Value(*entry, 0) : 0;
  }

 private:
  std::uint64_t Get(std::size_t at, std::size_t size) const { return GetUint(file_, at, size, bigEndian_); }

  std::span<const std::uint8_t> file_;
  bool bigEndian_ = false;
  std::size_t fieldSize_ = 4;  // count and value fields: 4 bytes in TIFF, 8 in BigTIFF
  std::size_t entrySize_ = kClassicEntrySize;
  std::size_t first_ = 0;      // the first entry
  std::uint64_t entries_ = 0;  // entries that lie inside the file
};

// Refuses a declared size beyond the pixel limit before libtiff allocates anything for it.
void CheckDeclaredSize(const RawDirectory& directory) {
  std::uint64_t width = directory.FirstValue(TIFFTAG_IMAGEWIDTH);
  std::uint64_t height = directory.FirstValue(TIFFTAG_IMAGELENGTH);
  if (width > 0 && height > 0) {
    CheckImageSize(static_cast<std::int64_t>(std::min<std::uint64_t>(width, INT64_MAX)),
                   static_cast<std::int64_t>(std::min<std::uint64_t>(height, INT64_MAX)), kFormat);
  }
}

// Refuses strips or tiles whose offsets and byte counts, as the file states them, reach past its end
// (libtiff would quietly replace such byte counts by estimates).
void CheckStatedStriles(const RawDirectory& directory, std::uint64_t fileSize) {
  struct Tags {
    std::uint16_t offsets;
    std::uint16_t byteCounts;
    std::string_view kind;
  };
  for (Tags tags : {Tags{TIFFTAG_STRIPOFFSETS, TIFFTAG_STRIPBYTECOUNTS, "strip"},
                    Tags{TIFFTAG_TILEOFFSETS, TIFFTAG_TILEBYTECOUNTS, "tile"}}) {
    std::optional<RawDirectory::Entry> offsets = directory.Find(tags.offsets);
    std::optional<RawDirectory::Entry> byteCounts = directory.Find(tags.byteCounts);
    if (!offsets || !byteCounts) continue;
    for (std::uint64_t i = 0; i < std::min(offsets->count, byteCounts->count); ++i) {
      std::uint64_t offset = directory.Value(*offsets, i);
      std::uint64_t bytes = directory.Value(*byteCounts, i);
      if (offset > fileSize || bytes > fileSize - offset) {
        RaiseInvalidPicture(kFormat, std::string(tags.kind) + " " + std::to_string(i) + " at byte " +
                                         std::to_string(offset) + " with " + std::to_string(bytes) +
                                         " bytes runs past the end of the file (" + std::to_string(fileSize) + " bytes)");
      }
    }
  }
}

// The most decoded bytes one byte of a strip or tile can give: none for uncompressed data, which must
// all be there; a run-length, LZW or Deflate stream's largest ratio; 0 for the other compressions,
// whose ratios have no useful bound.
struct CompressionRatio {
  std::uint16_t compression;
  const char* name;
  std::uint64_t largest;
};
constexpr CompressionRatio kLargestRatios[] = {
    {COMPRESSION_NONE, "uncompressed", 1},
    {COMPRESSION_PACKBITS, "PackBits", 64},      // 128 bytes from a 2-byte run
    {COMPRESSION_LZW, "LZW", 2731},              // 4096 bytes from a 12-bit code
    {COMPRESSION_ADOBE_DEFLATE, "Deflate", 1032},  // 258 bytes from a match of 2 bits
    {COMPRESSION_DEFLATE, "Deflate", 1032},
};

}  // namespace

void CheckStrilesHoldData(TIFF* tiff, std::uint32_t height, const StatedStriles& stated) {
  std::uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  const CompressionRatio* ratio = nullptr;
  for (const CompressionRatio& entry : kLargestRatios) {
    if (entry.compression == compression) ratio = &entry;
  }
  if (ratio == nullptr) return;
  const bool tiled = TIFFIsTiled(tiff);
  const bool asStated = !stated.byteCounts.empty();
  std::uint64_t striles = asStated ? stated.byteCounts.size() : tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
  std::uint32_t libtiffRows = height;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &libtiffRows);
  std::uint64_t rowsPerStrip = asStated && stated.rowsPerStrip != 0 ? stated.rowsPerStrip : libtiffRows;
  if (rowsPerStrip == 0 || rowsPerStrip > height) rowsPerStrip = height;
  const std::uint64_t stripsPerPlane = (height + rowsPerStrip - 1) / rowsPerStrip;
  for (std::uint64_t i = 0; i < striles; ++i) {
    std::uint64_t decoded = TIFFTileSize64(tiff);
    if (!tiled) {
      std::uint64_t firstRow = (i % stripsPerPlane) * rowsPerStrip;
      decoded = TIFFVStripSize64(tiff, static_cast<std::uint32_t>(std::min<std::uint64_t>(rowsPerStrip, height - firstRow)));
    }
    std::uint64_t bytes = asStated ? stated.byteCounts[i] : TIFFGetStrileByteCount(tiff, static_cast<std::uint32_t>(i));
    if (bytes * ratio->largest < decoded) {
      std::string kind = tiled ? "tile " : "strip ";
      RaiseInvalidPicture(kFormat, kind + std::to_string(i) + " holds " + std::to_string(bytes) + " bytes of " +
                                       ratio->name + " data, too few for its " + std::to_string(decoded) +
                                       " bytes of samples" +
                                       (ratio->largest == 1 ? std::string()
                                                            : " (" + std::string(ratio->name) + " gives at most " +
                                                                  std::to_string(ratio->largest) + " bytes a byte)"));
    }
  }
}

FileHeader TiffFileHeader(InputFile& file, std::span<const std::uint8_t> start) {
  FileHeader found{{}, file.Length()};
  bool little = start.size() >= 8 && start[0] == 'I' && start[1] == 'I';
  bool big = start.size() >= 8 && start[0] == 'M' && start[1] == 'M';
  if (!little && !big) return found;  // the decoder says what is wrong
  auto get = [big](std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
    return GetUint(bytes, at, size, big);
  };
  std::uint64_t magic = get(start, kMagicOffset, 2);
  bool bigTiff = magic == kBigMagic;
  if ((magic != kClassicMagic && !bigTiff) || (bigTiff && start.size() < 16)) return found;
  const std::size_t fieldSize = bigTiff ? 8 : 4;
  const std::size_t countSize = bigTiff ? 8 : 2;
  const std::size_t entrySize = bigTiff ? kBigEntrySize : kClassicEntrySize;
  std::uint64_t ifd = bigTiff ? get(start, kBigFirstIfdOffset, 8) : get(start, kFirstIfdOffset, 4);
  std::vector<std::uint8_t> count(countSize);
  if (file.ReadAt(ifd, count) != countSize) return found;
  // The width and length are among the first entries, which are sorted by tag.
  constexpr std::uint64_t kEntriesLookedAt = 64;
  std::vector<std::uint8_t> entries(std::min(get(count, 0, countSize), kEntriesLookedAt) * entrySize);
  entries.resize(file.ReadAt(ifd + countSize, entries) / entrySize * entrySize);
  for (std::size_t at = 0; at < entries.size(); at += entrySize) {
    std::uint64_t tag = get(entries, at, 2);
    std::uint64_t type = get(entries, at + 2, 2);
    std::size_t valueField = at + 4 + fieldSize;
    std::uint64_t value = type == kTypeShort  ? get(entries, valueField, 2)
                          : type == kTypeLong ? get(entries, valueField, 4)
                          : type == kTypeLong8 && bigTiff ? get(entries, valueField, 8)
                                                          : 0;
    if (tag == TIFFTAG_IMAGEWIDTH) found.size.width = static_cast<std::int64_t>(std::min<std::uint64_t>(value, INT64_MAX));
    if (tag == TIFFTAG_IMAGELENGTH) found.size.height = static_cast<std::int64_t>(std::min<std::uint64_t>(value, INT64_MAX));
  }
  if (found.size.width > 0 && found.size.height > 0) CheckImageSize(found.size.width, found.size.height, kFormat);
  return found;
}

StatedStriles CheckTiffDirectory(std::span<const std::uint8_t> file) {
  RawDirectory directory(file);
  CheckDeclaredSize(directory);
  CheckStatedStriles(directory, file.size());
  StatedStriles stated;
  stated.rowsPerStrip = directory.FirstValue(TIFFTAG_ROWSPERSTRIP);
  for (std::uint16_t tag : {TIFFTAG_STRIPBYTECOUNTS, TIFFTAG_TILEBYTECOUNTS}) {
    std::optional<RawDirectory::Entry> counts = directory.Find(tag);
    if (!counts || !stated.byteCounts.empty()) continue;
    for (std::uint64_t i = 0; i < counts->count; ++i) stated.byteCounts.push_back(directory.Value(*counts, i));
  }
  return stated;
}

}  // namespace vitrello
