// SPDX-License-Identifier: GPL-3.0-or-later
// GIF files built byte by byte, for what no tool writes: LZW codes of any minimum code size, images
// without a colour table, broken data.
#pragma once

#include <cstdint>
#include <vector>

namespace vitrello::testing {

using GifBytes = std::vector<std::uint8_t>;

// A GIF 89a built by hand: screen, optional global table, one image descriptor with an optional local
// table, and LZW codes packed at the widths a decoder expects. Table entry i is 40 i, 255 - 40 i, 7 i.
struct HandGif {
  int screenWidth = 4;
  int screenHeight = 1;
  int globalEntries = 4;  // 0: no global table
  int background = 0;
  int left = 0;
  int top = 0;
  int width = 4;
  int height = 1;
  int localEntries = 0;   // 0: no local table
  int codeSize = 2;
  std::vector<int> codes;
  bool endData = true;    // the zero-length block that ends the image data

  // The whole file: Header(), Image() and the trailer.
  GifBytes Build() const;
  // The signature, the screen descriptor and the global table.
  GifBytes Header() const;
  // The image descriptor, its local table and its data.
  GifBytes Image() const;
  // The codes packed least significant bit first, one bit wider each time the table outgrows the width
  // (up to 12 bits), back to codeSize + 1 after a clear code.
  GifBytes PackCodes() const;
};

// A Graphic Control Extension: packed fields (disposal << 2 | transparent flag), delay, transparent index.
GifBytes GraphicControl(int packed, int delay, int transparentIndex);
// The loop extension NETSCAPE2.0 with its count.
GifBytes LoopExtension(int loops);

}  // namespace vitrello::testing
