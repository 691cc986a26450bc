// SPDX-License-Identifier: GPL-3.0-or-later
#include "codecs/tiff_samples.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace vitrello {
namespace {

// The sample at `index` of a row.
std::uint32_t SampleAt(const std::uint8_t* row, std::size_t index, unsigned bits) {
  switch (bits) {
    case 16: {
      std::uint16_t value = 0;
      std::memcpy(&value, row + 2 * index, sizeof value);
      return value;
    }
    case 32: {
      std::uint32_t value = 0;
      std::memcpy(&value, row + 4 * index, sizeof value);
      return value;
    }
    case 24: {
      const std::uint8_t* at = row + 3 * index;
      if constexpr (std::endian::native == std::endian::little) return at[0] | at[1] << 8 | std::uint32_t{at[2]} << 16;
      return std::uint32_t{at[0]} << 16 | at[1] << 8 | at[2];
    }
    default: {  // packed from the high bit on; the bytes it spans lie inside the row
      const std::size_t bit = index * bits;
      const unsigned skip = bit % 8;
      const unsigned bytes = (skip + bits + 7) / 8;
      std::uint64_t value = 0;
      for (unsigned i = 0; i < bytes; ++i) value = value << 8 | row[bit / 8 + i];
      return static_cast<std::uint32_t>((value >> (bytes * 8 - skip - bits)) & ((std::uint64_t{1} << bits) - 1));
    }
  }
}

// A level of 16 bits rounded to 8, as ImageMagick's 16-bit quantum is.
std::uint8_t SixteenToEight(std::uint64_t level) { return static_cast<std::uint8_t>((level + 128) / 257); }

using Matrix = std::array<double, 9>;  // row by row
using Vector = std::array<double, 3>;

Vector Times(const Matrix& m, const Vector& v) {
  return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
          m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

Matrix Times(const Matrix& a, const Matrix& b) {
  Matrix product{};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      for (int k = 0; k < 3; ++k) product[3 * row + column] += a[3 * row + k] * b[3 * k + column];
    }
  }
  return product;
}

Matrix Inverse(const Matrix& m) {
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                     m[2] * (m[3] * m[7] - m[4] * m[6]);
  return {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
          (m[5] * m[6] - m[3] * m[8]) / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
          (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det};
}

Matrix Diagonal(const Vector& v) { return {v[0], 0, 0, 0, v[1], 0, 0, 0, v[2]}; }

// XYZ to linear sRGB (IEC 61966-2-1, the figures ImageMagick uses), and the Bradford cone responses.
constexpr Matrix kXyzToSrgb{3.2404542, -1.5371385, -0.4985314, -0.9692660, 1.8760108,
                            0.0415560, 0.0556434,  -0.2040259, 1.0572252};
constexpr Matrix kBradford{0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};

// CIE constants of the L* curve.
constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;

// The relative X or Z of an f value of the L* curve.
double Relative(double f) {
  double cube = f * f * f;
  return cube > kEpsilon ? cube : (116 * f - 16) / kKappa;
}

// The 8-bit level of a linear sRGB value: sRGB's curve, rounded to 16 bits and then to 8 as ImageMagick
// rounds. Found among the linear values at which each level starts, from the level at the start of the
// value's slice of a table (a slice holds at most about one level's start), so that no curve is computed
// a pixel.
class SrgbLevels {
 public:
  SrgbLevels() {
    for (int level = 1; level < 256; ++level) {
      double encoded = (257.0 * level - 128.5) / 65535.0;  // the least encoded value of this level
      starts_[static_cast<std::size_t>(level - 1)] =
          encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
    }
    for (std::size_t slice = 0; slice < kSlices; ++slice) {
      double linear = static_cast<double>(slice) / kSlices;
      sliceLevels_[slice] = static_cast<std::uint8_t>(std::upper_bound(starts_.begin(), starts_.end(), linear) -
                                                      starts_.begin());
    }
  }
  std::uint8_t Of(double linear) const {
    if (!(linear > 0)) return 0;
    if (linear >= 1) return 255;
    std::size_t level = sliceLevels_[static_cast<std::size_t>(linear * kSlices)];
    while (level < starts_.size() && starts_[level] <= linear) ++level;
    return static_cast<std::uint8_t>(level);
  }

 private:
  static constexpr std::size_t kSlices = 8192;
  std::array<double, 255> starts_{};             // where levels 1 to 255 start
  std::array<std::uint8_t, kSlices> sliceLevels_{};  // the level at each slice's start
};

const SrgbLevels& Levels() {
  static const SrgbLevels levels;
  return levels;
}

}  // namespace

void GreyToRgb(const SampleRows& rows, bool whiteIsZero, std::uint8_t* rgb) {
  const unsigned bits = rows.bitsPerSample;
  const std::uint64_t largest = (std::uint64_t{1} << bits) - 1;
  const std::uint32_t signBit = rows.isSigned ? std::uint32_t{1} << (bits - 1) : 0;  // its flip adds half the range
  for (std::uint32_t y = 0; y < rows.height; ++y) {
    const std::uint8_t* row = rows.bytes.data() + y * rows.rowBytes;
    for (std::uint32_t x = 0; x < rows.width; ++x, rgb += 3) {
      std::uint64_t sample = SampleAt(row, x, bits) ^ signBit;
      // 32-bit samples are cut to 16 bits (65537 is their largest over 16 bits' largest), others rounded.
      std::uint64_t wide = bits == 32 ? sample / 65537 : (sample * 65535 * 2 + largest) / (2 * largest);
      if (whiteIsZero) wide = 65535 - wide;
      std::fill_n(rgb, 3, SixteenToEight(wide));
    }
  }
}

LabToSrgb::LabToSrgb(double whiteX, double whiteY) {
  const Vector white{whiteX / whiteY, 1.0, (1.0 - whiteX - whiteY) / whiteY};
  const Vector d65 = Times(Inverse(kXyzToSrgb), Vector{1, 1, 1});  // the white that sRGB's figures make white
  const Vector from = Times(kBradford, white);
  const Vector to = Times(kBradford, d65);
  const Matrix adapt = Times(Inverse(kBradford), Times(Diagonal({to[0] / from[0], to[1] / from[1], to[2] / from[2]}), kBradford));
  toLinearSrgb_ = Times(kXyzToSrgb, Times(adapt, Diagonal(white)));
  Levels();
}

std::array<std::uint8_t, 3> LabToSrgb::operator()(double lightness, double a, double b) const {
  const double fy = (lightness + 16) / 116;
  const Vector relative{Relative(fy + a / 500), lightness > kKappa * kEpsilon ? fy * fy * fy : lightness / kKappa,
                        Relative(fy - b / 200)};
  const Vector linear = Times(toLinearSrgb_, relative);
  const SrgbLevels& levels = Levels();
  return {levels.Of(linear[0]), levels.Of(linear[1]), levels.Of(linear[2])};
}

void LabToRgb(const SampleRows& rows, const LabToSrgb& convert, std::uint8_t* rgb) {
  const bool wide = rows.bitsPerSample == 16;
  const double lightnessScale = 100.0 / (wide ? 65535 : 255);
  const double chromaScale = wide ? 1.0 / 256 : 1.0;
  const std::size_t samples = rows.samplesPerPixel;
  auto chroma = [&](const std::uint8_t* row, std::size_t index) {
    std::uint32_t sample = SampleAt(row, index, rows.bitsPerSample);
    int value = wide ? static_cast<std::int16_t>(sample) : static_cast<std::int8_t>(sample);
    return value * chromaScale;
  };
  for (std::uint32_t y = 0; y < rows.height; ++y) {
    const std::uint8_t* row = rows.bytes.data() + y * rows.rowBytes;
    for (std::size_t x = 0; x < rows.width; ++x, rgb += 3) {
      std::size_t first = x * samples;
      std::array<std::uint8_t, 3> color = convert(SampleAt(row, first, rows.bitsPerSample) * lightnessScale,
                                                  chroma(row, first + 1), chroma(row, first + 2));
      std::copy(color.begin(), color.end(), rgb);
    }
  }
}

}  // namespace vitrello
