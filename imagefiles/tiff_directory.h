// The first directory of a TIFF file as its bytes hold it, checked before libtiff reads it: libtiff
// quietly repairs byte counts that reach past the file and allocates for any declared size.
#pragma once

#include <cstdint>
#include <span>

namespace vitrello {

// Raises 481 for a file that is not a TIFF, a declared size beyond the pixel limit, or strips or tiles
// whose stated offsets and byte counts reach past the end of the file. A directory that cannot be walked
// passes; libtiff then reports it.
void CheckTiffDirectory(std::span<const std::uint8_t> file);

}  // namespace vitrello
