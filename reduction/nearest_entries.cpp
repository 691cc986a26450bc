// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduction/nearest_entries.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace vitrello {

namespace {

constexpr std::size_t kCells = std::size_t{1} << 18;    // 64 x 64 x 64 cells of 4 on a side
constexpr std::size_t kRegions = std::size_t{1} << 12;  // 16 x 16 x 16 regions of 16 on a side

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
  fewEntries_.resize(256);
  std::iota(fewEntries_.begin(), fewEntries_.end(), std::uint32_t{0});
  choices_.assign(2 * 256, 0);
  manyEntries_.clear();
  regions_.resize(kRegions);
  regionListed_.assign(kRegions, false);
  lists_.clear();
}

NearestEntries::Span NearestEntries::ListEntries(const Box& box, const std::uint8_t* entries, std::uint32_t count) {
  // Per entry: the squared distances to the box's nearest and farthest colour, and to its centre (in
  // doubled units, so that the centre is whole).
  std::array<int, 256> nearest;
  int bound = std::numeric_limits<int>::max();
  int centreDistance = std::numeric_limits<int>::max();
  std::uint8_t central = entries[0];
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t e = entries[i];
    int near = 0, far = 0, centre = 0;
    for (int c = 0; c < 3; ++c) {
      const int value = palette_[c][e];
      const int gap = value < box.low[c] ? box.low[c] - value : value > box.high[c] ? value - box.high[c] : 0;
      const int span = std::max(value - box.low[c], box.high[c] - value);
      const int fromCentre = 2 * value - box.low[c] - box.high[c];
      near += gap * gap, far += span * span, centre += fromCentre * fromCentre;
    }
    nearest[i] = near;
    bound = std::min(bound, far);
    if (centre < centreDistance) centreDistance = centre, central = e;
  }
  // Dropped: an entry farther from the whole box than some entry's farthest colour of it, and one that
  // the central entry beats all over the box. Their difference in squared distance is linear in the
  // colour, so that its least value over the box lies at one corner.
  const Span span{static_cast<std::uint32_t>(lists_.size()), 0};
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t e = entries[i];
    if (nearest[i] > bound) continue;
    if (e != central) {
      int least = 0;
      for (int c = 0; c < 3; ++c) {
        const int value = palette_[c][e];
        const int against = palette_[c][central];
        const int corner = value > against ? box.high[c] : box.low[c];
        least += value * value - against * against - 2 * corner * (value - against);
      }
      if (least > 0 || (least == 0 && e > central)) continue;
    }
    lists_.push_back(e);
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
    const Box box{{red & kLow, green & kLow, blue & kLow},
                  {(red & kLow) + kHigh, (green & kLow) + kHigh, (blue & kLow) + kHigh}};
    std::array<std::uint8_t, 256> all;
    std::iota(all.begin(), all.end(), std::uint8_t{0});
    regions_[region] = ListEntries(box, all.data(), size_);
    regionListed_[region] = true;
  }
  return regions_[region];
}

std::uint32_t NearestEntries::NearestOf(const std::uint8_t* entries, std::uint32_t count, int red, int green,
                                        int blue) const {
  std::uint32_t best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t e = entries[i];
    const int r = red - palette_[0][e], g = green - palette_[1][e], b = blue - palette_[2][e];
    const int distance = r * r + g * g + b * b;
    if (distance < bestDistance) bestDistance = distance, best = i;
  }
  return best;
}

void NearestEntries::ListCell(std::uint32_t cell, int red, int green, int blue) {
  const Span region = RegionEntries(red, green, blue);
  std::array<std::uint8_t, 256> candidates;
  std::copy_n(lists_.begin() + region.first, region.count, candidates.begin());
  constexpr int kLow = ~(kCellSide - 1);
  const Box box{{red & kLow, green & kLow, blue & kLow},
                {(red & kLow) + kCellSide - 1, (green & kLow) + kCellSide - 1, (blue & kLow) + kCellSide - 1}};
  const Span listed = ListEntries(box, candidates.data(), region.count);
  const std::uint8_t* entries = lists_.data() + listed.first;
  // The colour at each spot of the cell, as keyParts_ number the spots.
  auto nearestAt = [&](std::uint32_t spot) {
    return NearestOf(entries, listed.count, box.low[0] + static_cast<int>(spot >> (2 * kCellBits)),
                     box.low[1] + static_cast<int>((spot >> kCellBits) & (kCellSide - 1)),
                     box.low[2] + static_cast<int>(spot & (kCellSide - 1)));
  };
  if (listed.count == 1) {
    cells_[cell] = entries[0];
  } else if (listed.count <= kFewEntries) {
    std::uint32_t packed = 0;
    for (std::uint32_t i = 0; i < listed.count; ++i) packed |= std::uint32_t{entries[i]} << (8 * i);
    std::uint64_t choices[2] = {0, 0};
    for (std::uint32_t spot = 0; spot < kCellColors; ++spot) {
      choices[spot >> 5] |= std::uint64_t{nearestAt(spot)} << (2 * (spot & 31));
    }
    cells_[cell] = static_cast<std::uint32_t>(fewEntries_.size());
    fewEntries_.push_back(packed);
    choices_.insert(choices_.end(), {choices[0], choices[1]});
  } else {
    cells_[cell] = kUnlisted + 1 + static_cast<std::uint32_t>(manyEntries_.size() / kCellColors);
    for (std::uint32_t spot = 0; spot < kCellColors; ++spot) manyEntries_.push_back(entries[nearestAt(spot)]);
  }
  lists_.resize(listed.first);
}

std::uint8_t NearestEntries::Unlisted(std::uint32_t state, std::uint32_t key, int red, int green, int blue) {
  if (state == kUnlisted) {
    ListCell(key >> kSpotBits, red, green, blue);
    return Nearest(red, green, blue);
  }
  return manyEntries_[(state - kUnlisted - 1) * kCellColors + (key & kSpotMask)];
}

}  // namespace vitrello
