// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduction/nearest_entries.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace vitrello {

namespace {

constexpr std::size_t kCells = std::size_t{1} << 18;    // 64 x 64 x 64 cells of 4 on a side
constexpr std::size_t kRegions = std::size_t{1} << 12;  // 16 x 16 x 16 regions of 16 on a side

// Per entry: the squared distances to the box's nearest and farthest colour, and to its centre (in
// doubled units, so that the centre is whole).
struct BoxDistances {
  std::array<int, 256> nearest, farthest, centre;
};

inline void MeasureBox(const std::array<const int*, 3>& colors, std::uint32_t count, const ColorBox& box,
                       BoxDistances& distances) {
  for (std::uint32_t i = 0; i < count; ++i) {
    int near = 0, far = 0, fromCentre = 0;
    for (int c = 0; c < 3; ++c) {
      const int value = colors[c][i];
      const int gap = std::max(0, std::max(box.low[c] - value, value - box.high[c]));
      const int span = std::max(value - box.low[c], box.high[c] - value);
      const int offset = 2 * value - box.low[c] - box.high[c];
      near += gap * gap, far += span * span, fromCentre += offset * offset;
    }
    distances.nearest[i] = near, distances.farthest[i] = far, distances.centre[i] = fromCentre;
  }
}

// The same for many entries, eight at a time where the processor can.
[[gnu::target_clones("avx2", "default")]] void MeasureBoxWide(const int* red, const int* green, const int* blue,
                                                              std::uint32_t count, const ColorBox& box,
                                                              BoxDistances& distances) {
  MeasureBox({red, green, blue}, count, box, distances);
}

}  // namespace

NearestEntries::NearestEntries() {
  for (int channel = 0; channel < 3; ++channel) {
    for (int value = 0; value < 256; ++value) {
      std::uint32_t cell = 0;
      for (int bit = 0; bit < 8 - kCellBits; ++bit) {
        cell |= static_cast<std::uint32_t>(((value >> (kCellBits + bit)) & 1) << (3 * bit + 2 - channel));
      }
      const auto spot = static_cast<std::uint32_t>((value & (kCellSide - 1)) << (kCellBits * (2 - channel)));
      keyParts_[channel][value] = (cell << kSpotBits) | spot;
    }
  }
}

void NearestEntries::Reset(const std::vector<Rgb>& palette) {
  size_ = static_cast<std::uint32_t>(std::min<std::size_t>(palette.size(), 256));
  for (std::uint32_t e = 0; e < size_; ++e) {
    palette_[0][e] = palette[e].red, palette_[1][e] = palette[e].green, palette_[2][e] = palette[e].blue;
  }
  cells_.assign(kCells, kUnlisted);
  answers_.resize(256 * kCellColors);
  for (std::size_t e = 0; e < 256; ++e) {
    std::fill_n(answers_.begin() + static_cast<std::ptrdiff_t>(e * kCellColors), kCellColors, static_cast<std::uint8_t>(e));
  }
  regions_.resize(kRegions);
  regionListed_.assign(kRegions, false);
  lists_.clear();
}

void NearestEntries::Map(const std::uint8_t* rgb, std::size_t count, std::uint8_t* indices) {
  const std::uint32_t* cells = cells_.data();
  const std::uint8_t* answers = answers_.data();
  for (std::size_t i = 0; i < count; ++i, rgb += 3) {
    const int red = rgb[0], green = rgb[1], blue = rgb[2];
    const std::uint32_t key = KeyOf(red, green, blue);
    const std::uint32_t cell = cells[key >> kSpotBits];
    if (cell >= kUnlisted) {
      indices[i] = Unlisted(key, red, green, blue);
      cells = cells_.data(), answers = answers_.data();
      continue;
    }
    indices[i] = answers[(cell << kSpotBits) | (key & kSpotMask)];
  }
}

NearestEntries::Span NearestEntries::ListEntries(const ColorBox& box, const std::array<const int*, 3>& colors,
                                                 const std::uint8_t* entries, std::uint32_t count) {
  BoxDistances distances;
  if (entries) {
    MeasureBox(colors, count, box, distances);  // a few entries: not worth a call
  } else {
    MeasureBoxWide(colors[0], colors[1], colors[2], count, box, distances);
  }
  int bound = std::numeric_limits<int>::max();
  for (std::uint32_t i = 0; i < count; ++i) bound = std::min(bound, distances.farthest[i]);
  std::uint32_t central = 0;
  for (std::uint32_t i = 1; i < count; ++i) {
    if (distances.centre[i] < distances.centre[central]) central = i;
  }
  auto entry = [&](std::uint32_t i) { return entries ? entries[i] : static_cast<std::uint8_t>(i); };
  // Dropped: an entry farther from the whole box than some entry's farthest colour of it, and one that
  // the central entry beats all over the box. Their difference in squared distance is linear in the
  // colour, so that its least value over the box lies at one corner.
  const Span span{static_cast<std::uint32_t>(lists_.size()), 0};
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (distances.nearest[i] > bound) continue;
    if (i != central) {
      int least = 0;
      for (int c = 0; c < 3; ++c) {
        const int value = colors[c][i];
        const int against = colors[c][central];
        const int corner = value > against ? box.high[c] : box.low[c];
        least += value * value - against * against - 2 * corner * (value - against);
      }
      if (least > 0 || (least == 0 && entry(i) > entry(central))) continue;
    }
    lists_.push_back(entry(i));
    ++kept;
  }
  return Span{span.first, kept};
}

NearestEntries::Span NearestEntries::RegionEntries(int red, int green, int blue) {
  const std::size_t region = (static_cast<std::size_t>(red >> kRegionBits) << (2 * (8 - kRegionBits))) |
                             (static_cast<std::size_t>(green >> kRegionBits) << (8 - kRegionBits)) |
                             static_cast<std::size_t>(blue >> kRegionBits);
  if (!regionListed_[region]) {
    constexpr int kLow = ~((1 << kRegionBits) - 1);
    constexpr int kHigh = (1 << kRegionBits) - 1;
    const ColorBox box{{red & kLow, green & kLow, blue & kLow},
                       {(red & kLow) + kHigh, (green & kLow) + kHigh, (blue & kLow) + kHigh}};
    regions_[region] = ListEntries(box, {palette_[0].data(), palette_[1].data(), palette_[2].data()}, nullptr, size_);
    regionListed_[region] = true;
  }
  return regions_[region];
}

std::uint8_t NearestEntries::NearestInRegion(int red, int green, int blue) {
  const Span region = RegionEntries(red, green, blue);
  const std::uint8_t* entry = lists_.data() + region.first;
  std::uint8_t best = entry[0];
  int bestDistance = std::numeric_limits<int>::max();
  for (std::uint32_t i = 0; i < region.count; ++i) {
    const int r = red - palette_[0][entry[i]], g = green - palette_[1][entry[i]], b = blue - palette_[2][entry[i]];
    const int distance = r * r + g * g + b * b;
    if (distance < bestDistance) bestDistance = distance, best = entry[i];  // the lowest of equals stays
  }
  return best;
}

void NearestEntries::ListCell(std::uint32_t cell, int red, int green, int blue) {
  const Span region = RegionEntries(red, green, blue);
  std::array<std::uint8_t, 256> candidates;
  std::array<std::array<int, 256>, 3> colors;
  for (std::uint32_t i = 0; i < region.count; ++i) {
    candidates[i] = lists_[region.first + i];
    for (int c = 0; c < 3; ++c) colors[c][i] = palette_[c][candidates[i]];
  }
  constexpr int kLow = ~(kCellSide - 1);
  const ColorBox box{{red & kLow, green & kLow, blue & kLow},
                     {(red & kLow) + kCellSide - 1, (green & kLow) + kCellSide - 1, (blue & kLow) + kCellSide - 1}};
  const Span listed =
      ListEntries(box, {colors[0].data(), colors[1].data(), colors[2].data()}, candidates.data(), region.count);
  const std::uint8_t* entries = lists_.data() + listed.first;
  if (listed.count == 1) {
    cells_[cell] = entries[0];
    lists_.resize(listed.first);
    return;
  }
  // The nearest entry of each colour of the cell, entry by entry in index order, so that of equally
  // near ones the first stays. Spots as keyParts_ number them: red, then green, then blue.
  std::array<int, kCellColors> best;
  std::array<std::uint8_t, kCellColors> nearest;
  best.fill(std::numeric_limits<int>::max());
  for (std::uint32_t i = 0; i < listed.count; ++i) {
    const std::uint8_t e = entries[i];
    std::array<std::array<int, kCellSide>, 3> squares;
    for (int c = 0; c < 3; ++c) {
      for (int k = 0; k < kCellSide; ++k) {
        const int d = box.low[c] + k - palette_[c][e];
        squares[c][k] = d * d;
      }
    }
    for (int r = 0, spot = 0; r < kCellSide; ++r) {
      for (int g = 0; g < kCellSide; ++g, spot += kCellSide) {
        const int redGreen = squares[0][r] + squares[1][g];
        for (int b = 0; b < kCellSide; ++b) {
          const int distance = redGreen + squares[2][b];
          const bool nearer = distance < best[spot + b];
          best[spot + b] = nearer ? distance : best[spot + b];
          nearest[spot + b] = nearer ? e : nearest[spot + b];
        }
      }
    }
  }
  cells_[cell] = static_cast<std::uint32_t>(answers_.size() / kCellColors);
  answers_.insert(answers_.end(), nearest.begin(), nearest.end());
  lists_.resize(listed.first);
}

std::uint8_t NearestEntries::Unlisted(std::uint32_t key, int red, int green, int blue) {
  ListCell(key >> kSpotBits, red, green, blue);
  return Nearest(red, green, blue);
}

}  // namespace vitrello
