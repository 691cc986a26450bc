// SPDX-License-Identifier: GPL-3.0-or-later
#include "palette/working_bitmap.h"

#include <string_view>

#include "base/byte_file.h"
#include "base/runtime_error.h"

namespace vitrello {

namespace {

[[noreturn]] void RaiseNotWorkingBitmap(const std::string& path, std::string_view why) {
  Raise(kErrInvalidPicture, path + " is not an 8-bit bitmap with 256 colours (" + std::string(why) + ")");
}

// Checks the headers that the colour table's place depends on, so that a write never lands on pixels.
void CheckHeaders(ByteFile& file) {
  std::array<std::uint8_t, bmp::kColorTableOffset> headers{};
  // The length is checked before the read, so the headers and the full colour table are known to
  // exist. A file that ends right after the table still passes.
  if (file.Length() < bmp::kPalettedPixelOffset) RaiseNotWorkingBitmap(file.Path(), "file too short");
  file.ReadAt(0, headers);
  if (headers[0] != 'B' || headers[1] != 'M') RaiseNotWorkingBitmap(file.Path(), "no BM signature");
  // The colour table follows the information header directly, so a header of another size would
  // move the table away from the fixed offset used here.
  if (GetLe32(headers, bmp::kInfoHeaderOffset) != bmp::kInfoHeaderSize) {
    RaiseNotWorkingBitmap(file.Path(), "information header is not 40 bytes");
  }
  if (GetLe16(headers, bmp::FileOffset(bmp::kBitCountField)) != 8) RaiseNotWorkingBitmap(file.Path(), "not 8 bits per pixel");
  // In an 8-bit bitmap a count of 0 means the full 256 colours. A count such as 16 is refused,
  // because the table would then be shorter than the block read or written.
  std::uint32_t colorsUsed = GetLe32(headers, bmp::FileOffset(bmp::kClrUsedField));
  if (colorsUsed != 0 && colorsUsed != kColorTableEntries) {
    RaiseNotWorkingBitmap(file.Path(), "colour table is not 256 entries");
  }
  // A larger offset is accepted, as a gap after the table does no harm to it.
  if (GetLe32(headers, bmp::kPixelOffsetOffset) < bmp::kPalettedPixelOffset) {
    RaiseNotWorkingBitmap(file.Path(), "pixel data overlaps the colour table");
  }
}

}  // namespace

ColorTableBytes ReadWorkingColorTable(const std::string& path) {
  ByteFile file(path, ByteFile::Mode::kRead);
  CheckHeaders(file);
  ColorTableBytes table{};
  file.ReadAt(bmp::kColorTableOffset, table);
  file.Close();
  return table;
}

void WriteWorkingColorTable(const std::string& path, const ColorTableBytes& table) {
  ByteFile file(path, ByteFile::Mode::kReadWrite);
  // The checks run on the same open file before the write, so a file that fails them keeps its
  // bytes.
  CheckHeaders(file);
  file.WriteAt(bmp::kColorTableOffset, table);
  file.Close();
}

}  // namespace vitrello
