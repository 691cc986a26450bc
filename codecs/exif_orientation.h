// SPDX-License-Identifier: GPL-3.0-or-later
// The EXIF orientation of a JPEG file (whose values TIFF's Orientation tag shares), and the placement of
// stored rows that shows the picture upright, as browsers and photo viewers show it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "picture/image.h"

namespace vitrello {

// The values of the EXIF Orientation tag (0x0112): where the stored picture's first row and first column
// lie when it is shown upright.
enum class Orientation : int {
  kAsStored = 1,          // top row at the top, first column on the left
  kMirrored = 2,          // left and right swapped
  kTurnedHalfway = 3,     // turned by 180 degrees
  kFlipped = 4,           // top and bottom swapped
  kTransposed = 5,        // rows become columns: stored (x, y) shows at (y, x)
  kTurnedClockwise = 6,   // to be turned a quarter clockwise: the top row becomes the right column
  kTransverse = 7,        // transposed and turned by 180 degrees
  kTurnedAnticlockwise = 8,  // to be turned a quarter anticlockwise: the top row becomes the left column
};

// The orientation that the first Exif APP1 segment among the file's header segments (those before the
// first scan) gives. kAsStored when there is no such segment, when it is cut or broken, or when its
// Orientation tag is missing or outside 1-8. Reads only within `file`; never raises.
Orientation JpegExifOrientation(std::span<const std::uint8_t> file);

// Where each stored pixel goes in the upright picture. The placement is affine, so each is found from
// an origin and a step per stored column and per stored row.
class UprightPlacement {
 public:
  UprightPlacement(Orientation orientation, std::uint32_t storedWidth, std::uint32_t storedHeight,
                   std::size_t pixelBytes);  // 1 (grey) or 3 (red, green, blue)

  bool AsStored() const { return orientation_ == Orientation::kAsStored; }
  // Orientations 5-8 swap width and height.
  std::uint32_t UprightWidth() const;
  std::uint32_t UprightHeight() const;

  // Copies `count` stored rows, from stored row `firstRow` on, into the upright picture. `rows` holds
  // them one after the other, storedWidth * pixelBytes bytes each; `upright` holds UprightWidth() *
  // UprightHeight() pixels. The rows must lie within the stored height. Never raises.
  void Place(const std::uint8_t* rows, std::uint32_t firstRow, std::uint32_t count, std::uint8_t* upright) const;

 private:
  Orientation orientation_;
  std::uint32_t storedWidth_;
  std::uint32_t storedHeight_;
  std::size_t pixelBytes_;
  std::int64_t origin_ = 0;      // the upright pixel of stored (0, 0)
  std::int64_t columnStep_ = 1;  // pixels to the next stored column's place
  std::int64_t rowStep_ = 0;     // pixels to the next stored row's place
};

// Turns a picture stored in `orientation` upright: its pixels (an index or red, green, blue each) placed
// anew, width and height swapped for orientations 5-8. Nothing changes for kAsStored. Never raises but
// for memory.
void TurnUpright(Image& image, Orientation orientation);

}  // namespace vitrello
