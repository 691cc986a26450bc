// SPDX-License-Identifier: GPL-3.0-or-later
// The LZW image data of a GIF: the code stream of 8-bit indices packed into data sub-blocks, as giflib
// writes it, byte for byte.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vitrello {

// Appends to out the image data of `indices` for a minimum code size of 8: the code size byte, the
// sub-blocks of at most 255 bytes and the empty one that ends them. The codes are those of giflib's
// encoder: a clear code first, the longest known string each time, a clear code when the table reaches
// 4095 codes, a code one bit wider only after the first code written once the table has outgrown the
// narrower one, then the end code.
void AppendLzwImageData(std::span<const std::uint8_t> indices, std::vector<std::uint8_t>& out);

}  // namespace vitrello
