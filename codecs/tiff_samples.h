// SPDX-License-Identifier: GPL-3.0-or-later
// TIFF samples that libtiff's RGBA reader does not turn into colours, turned into red, green, blue
// levels: greyscale of 9 to 32 bits a sample, unsigned or signed, and CIE L*a*b* of 8 or 16 bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vitrello {

// Rows of samples as libtiff decodes them: top to bottom as stored, each `rowBytes` long, the samples
// of a pixel side by side. Samples of 16, 24 and 32 bits are in this machine's byte order (libtiff puts
// them so); others are packed from the high bit of each byte on.
struct SampleRows {
  std::span<const std::uint8_t> bytes;
  std::size_t rowBytes = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  unsigned bitsPerSample = 0;
  unsigned samplesPerPixel = 1;
  bool isSigned = false;  // two's complement samples (SampleFormat 2)
};

// One greyscale sample per pixel, 9 to 32 bits, as three equal levels a pixel in `rgb` (width x height
// x 3 bytes). As ImageMagick reads them: a signed sample is moved up by half the range (the lowest is
// black, the highest white), each sample is scaled to 16 bits (rounded, but for 32-bit samples, which
// are cut) and then rounded to 8 bits; `whiteIsZero` turns the scale round.
void GreyToRgb(const SampleRows& rows, bool whiteIsZero, std::uint8_t* rgb);

// CIE L*a*b* colours relative to a white point, as sRGB: to XYZ under that white, adapted to D65 by the
// Bradford transform (nothing to adapt for a white of D65), then through sRGB's primaries and transfer
// curve, each level rounded. L 100, a 0, b 0 is white, and every colour with a = b = 0 a neutral grey.
class LabToSrgb {
 public:
  // The white point's chromaticity x, y. TIFF files without a WhitePoint tag mean D50, as Adobe's
  // technical note for TIFF has it (and libtiff and Photoshop).
  LabToSrgb(double whiteX, double whiteY);
  static constexpr double kD50X = 0.3457;
  static constexpr double kD50Y = 0.3585;

  // L* 0-100, a* and b* about -128-127.
  std::array<std::uint8_t, 3> operator()(double lightness, double a, double b) const;

 private:
  std::array<double, 9> toLinearSrgb_{};  // XYZ relative to the white (1 for its Y) to linear sRGB
};

// Pixels of three or more samples, L*, a*, b* and any extra samples after them (alpha, which is dropped),
// of 8 bits (L* as 0-255 for 0-100, a* and b* signed) or 16 bits (L* as 0-65535, a* and b* signed in
// 256ths), as red, green, blue in `rgb`.
void LabToRgb(const SampleRows& rows, const LabToSrgb& convert, std::uint8_t* rgb);

}  // namespace vitrello
