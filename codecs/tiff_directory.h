// SPDX-License-Identifier: GPL-3.0-or-later
// The first directory of a TIFF file as its bytes hold it, checked before libtiff reads it: libtiff
// quietly repairs byte counts that reach past the file or are too small, and allocates for any declared
// size.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <span>
#include <vector>

#include "base/input_file.h"
#include "picture/image.h"

namespace vitrello {

// What the first directory of a TIFF file says about its picture: the size its width and length tags
// state, and the whole file (strips and directories may lie anywhere). Raises 481 for a size that does
// not open (PictureTooLarge); a file it cannot make out passes, for the decoder to refuse.
FileHeader TiffFileHeader(InputFile& file, std::span<const std::uint8_t> start);

// Raises 481 for a file that is not a TIFF, a declared size beyond the pixel limit, or strips or tiles
// whose stated offsets and byte counts reach past the end of the file. A directory that cannot be walked
// passes; libtiff then reports it. Returns the strips or tiles as the file states them, for libtiff may
// replace byte counts it finds too small by estimates, and cut one large uncompressed strip into many.
struct StatedStriles {
  std::vector<std::uint64_t> byteCounts;  // of the strips or tiles; empty when the file states none
  std::uint64_t rowsPerStrip = 0;          // 0 when the file states none
};
StatedStriles CheckTiffDirectory(std::span<const std::uint8_t> file);

// Raises 481 for a strip or tile whose bytes, as the file states them (else as libtiff has them), cannot
// hold its samples at its compression's largest ratio: uncompressed data must all be there, and PackBits,
// LZW and Deflate give at most 64, 2731 and 1032 bytes a byte. Other compressions pass. Called once
// libtiff has read the directory, before anything is decoded.
void CheckStrilesHoldData(TIFF* tiff, std::uint32_t height, const StatedStriles& stated);

}  // namespace vitrello
