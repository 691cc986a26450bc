// SPDX-License-Identifier: GPL-3.0-or-later
#include "codecs/alpha_flattening.h"

#include <array>
#include <optional>

namespace vitrello {
namespace {

constexpr std::size_t kSampleBytes = 4;  // red, green, blue, alpha
constexpr std::uint8_t kTransparent = 0;
constexpr std::uint32_t kColorCount = 1u << 24;

// Colours that stand out from most pictures, tried in this order before any other.
constexpr std::array<Rgb, 8> kCandidates{
    {{255, 255, 255}, {0, 0, 0}, {255, 0, 255}, {0, 255, 0}, {0, 255, 255}, {255, 255, 0}, {0, 0, 255}, {255, 0, 0}}};

Rgb ColorOf(const std::uint8_t* sample) { return Rgb{sample[0], sample[1], sample[2]}; }

// Which colours the visible samples have, one bit per packed colour.
class ColorSet {
 public:
  explicit ColorSet(std::span<const std::uint8_t> rgba) : bits_(kColorCount / 64) {
    for (std::size_t at = 0; at + kSampleBytes <= rgba.size(); at += kSampleBytes) {
      if (rgba[at + 3] == kTransparent) continue;
      auto packed = static_cast<std::uint32_t>(PackRgb(ColorOf(&rgba[at])));
      bits_[packed / 64] |= std::uint64_t{1} << (packed % 64);
    }
  }
  bool Has(Rgb color) const {
    auto packed = static_cast<std::uint32_t>(PackRgb(color));
    return (bits_[packed / 64] >> (packed % 64)) & 1;
  }

 private:
  std::vector<std::uint64_t> bits_;
};

// The colour every fully transparent sample has; none when they differ or there are none.
std::optional<Rgb> AgreedTransparentColor(std::span<const std::uint8_t> rgba) {
  std::optional<Rgb> agreed;
  for (std::size_t at = 0; at + kSampleBytes <= rgba.size(); at += kSampleBytes) {
    if (rgba[at + 3] != kTransparent) continue;
    Rgb color = ColorOf(&rgba[at]);
    if (agreed && *agreed != color) return std::nullopt;
    agreed = color;
  }
  return agreed;
}

bool VisibleSampleHas(std::span<const std::uint8_t> rgba, Rgb color) {
  for (std::size_t at = 0; at + kSampleBytes <= rgba.size(); at += kSampleBytes) {
    if (rgba[at + 3] != kTransparent && ColorOf(&rgba[at]) == color) return true;
  }
  return false;
}

std::uint8_t Blend(std::uint8_t over, std::uint8_t alpha, std::uint8_t under) {
  return static_cast<std::uint8_t>((over * alpha + under * (255 - alpha) + 127) / 255);
}

}  // namespace

Rgb TransparentColor(std::span<const std::uint8_t> rgba) {
  std::optional<Rgb> agreed = AgreedTransparentColor(rgba);
  if (agreed && !VisibleSampleHas(rgba, *agreed)) return *agreed;
  const ColorSet visible(rgba);
  for (Rgb candidate : kCandidates) {
    if (!visible.Has(candidate)) return candidate;
  }
  for (std::uint32_t packed = kColorCount; packed-- > 0;) {
    Rgb color = UnpackRgb(static_cast<std::int32_t>(packed));
    if (!visible.Has(color)) return color;
  }
  return kCandidates[0];
}

Rgb Composite(Rgb over, std::uint8_t alpha, Rgb under) {
  return Rgb{Blend(over.red, alpha, under.red), Blend(over.green, alpha, under.green),
             Blend(over.blue, alpha, under.blue)};
}

void FlattenOnto(std::vector<std::uint8_t>& rgba, Rgb under) {
  std::size_t count = rgba.size() / kSampleBytes;
  // Sample i moves from 4i to 3i, never past a sample not yet read.
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* sample = &rgba[kSampleBytes * i];
    Rgb color = Composite(ColorOf(sample), sample[3], under);
    rgba[3 * i] = color.red;
    rgba[3 * i + 1] = color.green;
    rgba[3 * i + 2] = color.blue;
  }
  rgba.resize(3 * count);
}

}  // namespace vitrello
