// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduction/nearest_entries.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "reduction/reduction_threads.h"

namespace vitrello {

namespace {

// Finds the palette entry nearest to a colour by squared distance in red, green and blue, the
// lowest index winning among equals. The colour cube is cut into large regions, regions and cells;
// each level's list of possible entries is narrowed from the level around it when first needed.
// Reset takes the palette and must come before any mapping. Map lists cells as it meets them; for
// several threads, Mark collects cells, ListMarked lists them, and the const MapListed then only
// reads the tables. NearestInRegions stops at the region lists and fills no cells.
constexpr std::size_t kCells = std::size_t{1} << 18;    // 64 x 64 x 64 cells of 4 on a side
constexpr std::size_t kRegions = std::size_t{1} << 12;  // 16 x 16 x 16 regions of 16 on a side
constexpr std::size_t kLargeRegions = std::size_t{1} << 9;  // 8 x 8 x 8 of 32 on a side

// Per entry: the squared distances to the box's nearest and farthest colour, and to its centre (in
// doubled units, so that the centre is whole).
struct BoxDistances {
  // Only the first count places are filled. The centre distances are four times the true squares,
  // so they can be compared with each other but not with the other two.
  std::array<int, 256> nearest, farthest, centre;
};

inline void MeasureBox(const std::array<const int*, 3>& colors, std::uint32_t count, const ColorBox& box,
                       BoxDistances& distances) {
  for (std::uint32_t i = 0; i < count; ++i) {
    int near = 0, far = 0, fromCentre = 0;
    for (int c = 0; c < 3; ++c) {
      const int value = colors[c][i];
      // The gap is 0 for a value inside the box. For a channel of 32 to 47 and a value of 50, the
      // gap is 3, the span 18 and the offset 2 x 50 - 32 - 47 = 21.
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

// Splits each channel value into its bits of a colour's key: the cell number above, the spot
// inside the cell below. The cell bits of the three channels are interleaved, so that the cells of
// one region have consecutive numbers, which ListMarked relies on.
NearestEntries::NearestEntries() {
  for (int channel = 0; channel < 3; ++channel) {
    for (int value = 0; value < 256; ++value) {
      std::uint32_t cell = 0;
      for (int bit = 0; bit < 8 - kCellBits; ++bit) {
        // With cells of 4 on a side, red 5 sets cell bit 2 and spot 1 << 4 = 16; blue 5 sets cell
        // bit 0 and spot 1.
        cell |= static_cast<std::uint32_t>(((value >> (kCellBits + bit)) & 1) << (3 * bit + 2 - channel));
      }
      const auto spot = static_cast<std::uint32_t>((value & (kCellSide - 1)) << (kCellBits * (2 - channel)));
      keyParts_[channel][value] = (cell << kSpotBits) | spot;
    }
  }
}

// Discards everything listed for the previous palette. Entries past the 256th are ignored, as an
// index has 8 bits.
void NearestEntries::Reset(const std::vector<Rgb>& palette) {
  palette_.size = static_cast<std::uint32_t>(std::min<std::size_t>(palette.size(), 256));
  for (std::uint32_t e = 0; e < palette_.size; ++e) {
    palette_.channels[0][e] = palette[e].red, palette_.channels[1][e] = palette[e].green;
    palette_.channels[2][e] = palette[e].blue;
  }
  cells_.assign(kCells, kUnlisted);
  // The first 256 blocks are constant, block e holding e throughout. A cell with one possible
  // entry can thus store that entry as its block number, and lookups need no special case. The
  // resize also drops blocks that earlier cells added.
  answers_.resize(256 * kCellColors);
  for (std::size_t e = 0; e < 256; ++e) {
    std::fill_n(answers_.begin() + static_cast<std::ptrdiff_t>(e * kCellColors), kCellColors,
                static_cast<std::uint8_t>(e));
  }
  lister_.Reset();
  for (Lister& helper : helpers_) helper.Reset();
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
      // Unlisted may append a block and so move the storage of answers_; the old pointer would
      // then dangle.
      cells = cells_.data(), answers = answers_.data();
      continue;
    }
    // The cell's number picks a block of 64 answers and the spot picks one of them: block 300,
    // spot 5 is at 300 x 64 + 5 = 19205.
    indices[i] = answers[(cell << kSpotBits) | (key & kSpotMask)];
  }
}

// Adds to the marks already in the set, so that one set can gather several stretches of pixels.
// Cell 130 is bit 2 of word 2.
void NearestEntries::Mark(const std::uint8_t* rgb, std::size_t count, CellMarks& marks) const {
  marks.resize(kCells / 64);
  for (std::size_t i = 0; i < count; ++i, rgb += 3) {
    const std::uint32_t cell = KeyOf(rgb[0], rgb[1], rgb[2]) >> kSpotBits;
    marks[cell / 64] |= std::uint64_t{1} << (cell % 64);
  }
}

// Merges the sets, an unfilled one counting as no marks. Walking words and bits upwards gives
// ascending cell numbers without duplicates, the order that ListMarked needs.
std::vector<std::uint32_t> NearestEntries::UnlistedCells(const std::vector<CellMarks>& marks) const {
  std::vector<std::uint32_t> unlisted;
  for (std::size_t word = 0; word < kCells / 64; ++word) {
    std::uint64_t bits = 0;
    for (const CellMarks& set : marks) bits |= set.empty() ? 0 : set[word];
    // Each round clears the lowest set bit: bits 1 and 3 of word 2 give cells 129 and 131.
    for (; bits != 0; bits &= bits - 1) {
      const auto cell = static_cast<std::uint32_t>(64 * word + static_cast<std::size_t>(__builtin_ctzll(bits)));
      if (cells_[cell] == kUnlisted) unlisted.push_back(cell);
    }
  }
  return unlisted;
}

void NearestEntries::ListMarked(const std::vector<CellMarks>& marks, int threads) {
  // The marked cells not listed yet, in order: those of one region (the cell's number less its last six
  // bits) follow each other, and each share of the work ends at a region's end.
  const std::vector<std::uint32_t> unlisted = UnlistedCells(marks);
  constexpr std::size_t kCellsWorthAThread = 512;
  // 1500 cells with 8 threads make 2 shares, as each must have 512 cells. With no cells there is
  // still one share, which does nothing.
  const std::size_t parts =
      std::clamp<std::size_t>(std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)),
                                                     unlisted.size() / kCellsWorthAThread), 1, 64);
  std::vector<std::size_t> ends(parts, unlisted.size());
  for (std::size_t k = 0; k + 1 < parts; ++k) {
    // The even cut moves on to the end of its region, so that no two listers list the same region.
    // A region has at most 64 cells and the even cuts lie at least 512 apart, so the ends stay in
    // order.
    std::size_t end = unlisted.size() * (k + 1) / parts;
    while (end < unlisted.size() && end > 0 && (unlisted[end] >> 6) == (unlisted[end - 1] >> 6)) ++end;
    ends[k] = end;
  }
  // Grown before the threads start, since resizing could move listers that are in use.
  if (helpers_.size() < parts - 1) helpers_.resize(parts - 1);
  // Each share's cells of more than one entry, with the answers of each in its own blocks.
  std::vector<std::vector<std::uint8_t>> blocks(parts);
  std::vector<std::vector<std::uint32_t>> blockCells(parts);
  auto list = [&](std::size_t k) {
    Lister& lister = k == 0 ? lister_ : helpers_[k - 1];
    for (std::size_t i = k == 0 ? 0 : ends[k - 1]; i < ends[k]; ++i) {
      const Rgb low = CellColor(unlisted[i]);
      const std::uint32_t state = lister.ListCell(palette_, low.red, low.green, low.blue, blocks[k]);
      // Here kUnlisted says that ListCell appended a block of answers. Its final number is known
      // only once the shares are joined.
      if (state == kUnlisted) {
        blockCells[k].push_back(unlisted[i]);
      } else {
        cells_[unlisted[i]] = state;  // each cell is in one share alone
      }
    }
  };
  OnThreads(parts, list);
  // Blocks and their cells were collected in the same order, so counting up pairs them. If
  // answers_ holds 256 blocks and share 0 brings 3, its cells get 256 to 258 and share 1 starts at
  // 259.
  for (std::size_t k = 0; k < parts; ++k) {
    auto number = static_cast<std::uint32_t>(answers_.size() / kCellColors);
    answers_.insert(answers_.end(), blocks[k].begin(), blocks[k].end());
    for (std::uint32_t cell : blockCells[k]) cells_[cell] = number++;
  }
}

// Lists nothing, unlike Map, so that several threads can map pixels at once after ListMarked, as
// long as nothing changes the tables meanwhile.
void NearestEntries::MapListed(const std::uint8_t* rgb, std::size_t count, std::uint8_t* indices) const {
  for (std::size_t i = 0; i < count; ++i, rgb += 3) {
    const std::uint32_t key = KeyOf(rgb[0], rgb[1], rgb[2]);
    const std::uint32_t cell = cells_[key >> kSpotBits];
    if (cell < kUnlisted) {
      indices[i] = answers_[(cell << kSpotBits) | (key & kSpotMask)];
      continue;
    }
    // A cell that was not marked: every entry tried, as no table may change here.
    std::uint32_t best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (std::uint32_t e = 0; e < palette_.size; ++e) {
      const int r = rgb[0] - palette_.channels[0][e], g = rgb[1] - palette_.channels[1][e],
                b = rgb[2] - palette_.channels[2][e];
      if (r * r + g * g + b * b < bestDistance) bestDistance = r * r + g * g + b * b, best = e;
    }
    indices[i] = static_cast<std::uint8_t>(best);
  }
}

// Undoes the constructor's interleaving and gives the lowest colour of the cell: cell 4 becomes
// red 4, green 0, blue 0.
Rgb NearestEntries::CellColor(std::uint32_t cell) const {
  std::array<int, 3> coordinates{};
  for (int bit = 0; bit < 8 - kCellBits; ++bit) {
    for (int channel = 0; channel < 3; ++channel) {
      coordinates[channel] |= static_cast<int>((cell >> (3 * bit + 2 - channel)) & 1) << bit;
    }
  }
  auto low = [&](int channel) { return static_cast<std::uint8_t>(coordinates[channel] << kCellBits); };
  return Rgb{low(0), low(1), low(2)};
}

// Share k ends where share k + 1 begins, so each index is written once. 5000 colours with 8
// threads make 2 shares.
void NearestEntries::NearestInRegions(const Rgb* colors, std::size_t count, std::uint8_t* indices, int threads) {
  constexpr std::size_t kColorsWorthAThread = 2048;
  const std::size_t parts = std::clamp<std::size_t>(
      std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), count / kColorsWorthAThread), 1, 64);
  if (helpers_.size() < parts - 1) helpers_.resize(parts - 1);
  auto search = [&](std::size_t k) {
    // A lister fills its region lists while searching, without a lock, so each share needs its
    // own.
    Lister& lister = k == 0 ? lister_ : helpers_[k - 1];
    for (std::size_t i = count * k / parts; i < count * (k + 1) / parts; ++i) {
      indices[i] = lister.NearestInRegion(palette_, colors[i].red, colors[i].green, colors[i].blue);
    }
  };
  OnThreads(parts, search);
}

std::uint8_t NearestEntries::Unlisted(std::uint32_t key, int red, int green, int blue) {
  const std::uint32_t state = lister_.ListCell(palette_, red, green, blue, answers_);
  // ListCell appended straight to answers_, so a new block is the last one: the first after a
  // Reset gets number 256.
  cells_[key >> kSpotBits] = state == kUnlisted ? static_cast<std::uint32_t>(answers_.size() / kCellColors - 1) : state;
  return Nearest(red, green, blue);
}

void NearestEntries::Lister::Reset() {
  regions_.resize(kRegions + kLargeRegions);
  // The spans left in regions_ point into the old lists; these flags keep them from being read
  // until RegionEntries has written them anew.
  regionListed_.assign(kRegions + kLargeRegions, false);
  lists_.clear();
}

// Appends to lists_ the entries that may be nearest to some colour of the box, keeping their
// order. With null entries, position i is palette index i. The central entry is never dropped, as
// the box is no farther from it than the centre is, so one or more candidates never give an empty
// list.
NearestEntries::Lister::Span NearestEntries::Lister::ListEntries(const ColorBox& box,
                                                                 const std::array<const int*, 3>& colors,
                                                                 const std::uint8_t* entries, std::uint32_t count) {
  BoxDistances distances;
  if (entries) {
    MeasureBox(colors, count, box, distances);  // a few entries: not worth a call
  } else {
    MeasureBoxWide(colors[0], colors[1], colors[2], count, box, distances);
  }
  // For a box of 0 to 31 in each channel, grey 10 has its farthest colour at 3 x 21^2 = 1323,
  // while grey 60 comes no nearer than 3 x 29^2 = 2523 and is dropped.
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
      // With red 0 to 31, equal greens and blues, central red 16 and another red 47, the least
      // difference is 2209 - 256 - 2 x 31 x 31 = 31, so the other entry goes.
      int least = 0;
      for (int c = 0; c < 3; ++c) {
        const int value = colors[c][i];
        const int against = colors[c][central];
        const int corner = value > against ? box.high[c] : box.low[c];
        least += value * value - against * against - 2 * corner * (value - against);
      }
      // At a least difference of 0 the two tie at some colour, and the lower index must win there,
      // so only a higher one may be dropped.
      if (least > 0 || (least == 0 && entry(i) > entry(central))) continue;
    }
    lists_.push_back(entry(i));
    ++kept;
  }
  return Span{span.first, kept};
}

// Gives the list for the region around the colour, building it on first use. A region starts from
// the list of its large region, and only a large region goes through the whole palette. Both kinds
// share one table, the large ones after the first 4096: red 200, green 100, blue 50 is region
// 3171, or 4096 + 409 = 4505 among the large.
NearestEntries::Lister::Span NearestEntries::Lister::RegionEntries(const Palette& palette, int red, int green,
                                                                   int blue, int bits) {
  const int side = 8 - bits;
  std::size_t region = (static_cast<std::size_t>(red >> bits) << (2 * side)) |
                       (static_cast<std::size_t>(green >> bits) << side) | static_cast<std::size_t>(blue >> bits);
  if (bits == kLargeRegionBits) region += kRegions;
  if (!regionListed_[region]) {
    const int low = ~((1 << bits) - 1);
    const int high = (1 << bits) - 1;
    const ColorBox box{{red & low, green & low, blue & low},
                       {(red & low) + high, (green & low) + high, (blue & low) + high}};
    if (bits == kLargeRegionBits) {
      const std::array<const int*, 3> all{palette.channels[0].data(), palette.channels[1].data(),
                                          palette.channels[2].data()};
      regions_[region] = ListEntries(box, all, nullptr, palette.size);
    } else {
      const Span around = RegionEntries(palette, red, green, blue, bits + 1);
      // Copied out, because ListEntries appends to lists_ while it reads the candidates, and
      // growing could move them.
      std::array<std::uint8_t, 256> candidates;
      std::array<std::array<int, 256>, 3> colors;
      for (std::uint32_t i = 0; i < around.count; ++i) {
        candidates[i] = lists_[around.first + i];
        for (int c = 0; c < 3; ++c) colors[c][i] = palette.channels[c][candidates[i]];
      }
      regions_[region] =
          ListEntries(box, {colors[0].data(), colors[1].data(), colors[2].data()}, candidates.data(), around.count);
    }
    regionListed_[region] = true;
  }
  return regions_[region];
}

std::uint8_t NearestEntries::Lister::NearestInRegion(const Palette& palette, int red, int green, int blue) {
  const Span region = RegionEntries(palette, red, green, blue);
  // Taken after RegionEntries, which may move lists_; nothing is appended while the pointer is in
  // use.
  const std::uint8_t* entry = lists_.data() + region.first;
  std::uint8_t best = entry[0];
  int bestDistance = std::numeric_limits<int>::max();
  for (std::uint32_t i = 0; i < region.count; ++i) {
    const int r = red - palette.channels[0][entry[i]], g = green - palette.channels[1][entry[i]],
              b = blue - palette.channels[2][entry[i]];
    const int distance = r * r + g * g + b * b;
    if (distance < bestDistance) bestDistance = distance, best = entry[i];  // the lowest of equals stays
  }
  return best;
}

// Takes any colour of the cell. A single possible entry is returned as it is; otherwise one block
// of answers is appended to blocks and kUnlisted returned, which callers count on to number the
// block.
std::uint32_t NearestEntries::Lister::ListCell(const Palette& palette, int red, int green, int blue,
                                               std::vector<std::uint8_t>& blocks) {
  const Span region = RegionEntries(palette, red, green, blue);
  std::array<std::uint8_t, 256> candidates;
  std::array<std::array<int, 256>, 3> colors;
  for (std::uint32_t i = 0; i < region.count; ++i) {
    candidates[i] = lists_[region.first + i];
    for (int c = 0; c < 3; ++c) colors[c][i] = palette.channels[c][candidates[i]];
  }
  constexpr int kLow = ~(kCellSide - 1);
  const ColorBox box{{red & kLow, green & kLow, blue & kLow},
                     {(red & kLow) + kCellSide - 1, (green & kLow) + kCellSide - 1, (blue & kLow) + kCellSide - 1}};
  const Span listed =
      ListEntries(box, {colors[0].data(), colors[1].data(), colors[2].data()}, candidates.data(), region.count);
  const std::uint8_t* entries = lists_.data() + listed.first;
  if (listed.count == 1) {
    const std::uint32_t only = entries[0];
    // The cell's list was temporary and lies at the end, so cutting it off leaves the region lists
    // and their spans intact.
    lists_.resize(listed.first);
    return only;
  }
  // The nearest entry of each colour of the cell, entry by entry in index order, so that of equally
  // near ones the first stays. Spots as keyParts_ number them: red, then green, then blue.
  std::array<int, kCellColors> best;
  std::array<std::uint8_t, kCellColors> nearest;
  best.fill(std::numeric_limits<int>::max());
  for (std::uint32_t i = 0; i < listed.count; ++i) {
    const std::uint8_t e = entries[i];
    // Twelve squares per entry serve all 64 colours of the cell, as each distance is a sum of
    // three of them.
    std::array<std::array<int, kCellSide>, 3> squares;
    for (int c = 0; c < 3; ++c) {
      for (int k = 0; k < kCellSide; ++k) {
        const int d = box.low[c] + k - palette.channels[c][e];
        squares[c][k] = d * d;
      }
    }
    for (int r = 0, spot = 0; r < kCellSide; ++r) {
      for (int g = 0; g < kCellSide; ++g, spot += kCellSide) {
        const int redGreen = squares[0][r] + squares[1][g];
        for (int b = 0; b < kCellSide; ++b) {
          const int distance = redGreen + squares[2][b];
          // Red offset 2, green 1 and blue 3 is spot 2 x 16 + 1 x 4 + 3 = 39. The strict
          // comparison keeps the earlier entry on a tie.
          const bool nearer = distance < best[spot + b];
          best[spot + b] = nearer ? distance : best[spot + b];
          nearest[spot + b] = nearer ? e : nearest[spot + b];
        }
      }
    }
  }
  blocks.insert(blocks.end(), nearest.begin(), nearest.end());
  lists_.resize(listed.first);
  return kUnlisted;
}

}  // namespace vitrello
