// SPDX-License-Identifier: GPL-3.0-or-later
// A GIF source as Open and Save As see it: the path test, and the two screen descriptor bytes that a
// later patch of a saved file carries over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vitrello {

// Whether Open and Save As treat path as a GIF: its last four characters, in lower case, are ".gif".
bool IsGifPath(std::string_view path);

// The packed fields and pixel aspect ratio bytes of a GIF source's logical screen descriptor (offsets 10
// and 12), which a later patch of a saved file carries over. Raises as ByteFile: 62 for a file of fewer
// than 13 bytes.
struct SourceScreenBytes {
  std::uint8_t packed = 0;
  std::uint8_t aspect = 0;
};
SourceScreenBytes ReadSourceScreenBytes(const std::string& path);

}  // namespace vitrello
