// SPDX-License-Identifier: GPL-3.0-or-later
// Nearest palette entries through a grid of candidate lists, the palette refined to the means of its
// pixels, and Floyd-Steinberg dithering.
#include "reduction/palette_remap.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <thread>

namespace vitrello {

namespace {

constexpr std::size_t kMaxPalette = 256;

std::size_t PixelCount(const Image& image) {
  return static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
}

// The nearest entry of a palette for any colour. The colour cube is cut into cells of 2^kCellBits on a
// side;
// each cell lists the entries that can be nearest to some colour in it: those no farther from the cell
// than the entry whose farthest point of the cell is nearest. The nearest entry of a colour is then
// always among those listed for its cell.
template <int kCellBits>
class NearestEntries {
 public:
  // The table is made on `threads` threads.
  NearestEntries(const std::vector<Rgb>& palette, int threads) : palette_(palette) {
    // Per channel, cell row and entry: the squared distances to the cell's nearest and farthest value.
    const std::size_t n = palette_.size();
    std::array<std::vector<int>, 3 * kSide> nearest, farthest;
    for (int c = 0; c < 3; ++c) {
      for (int k = 0; k < kSide; ++k) {
        std::vector<int>& near = nearest[c * kSide + k];
        std::vector<int>& far = farthest[c * kSide + k];
        near.resize(n), far.resize(n);
        const int low = k * kCellSide;
        const int high = low + kCellSide - 1;
        for (std::size_t e = 0; e < n; ++e) {
          const int value = c == 0 ? palette_[e].red : c == 1 ? palette_[e].green : palette_[e].blue;
          const int gap = value < low ? low - value : value > high ? value - high : 0;
          const int span = std::max(value - low, high - value);
          near[e] = gap * gap, far[e] = span * span;
        }
      }
    }
    // The cells in `parts` runs of cells, each on a thread of its own, joined in cell order.
    const int parts = std::clamp(threads, 1, kCells);
    std::vector<std::vector<Candidate>> lists(static_cast<std::size_t>(parts));
    auto listCells = [&](int part) {
      std::vector<Candidate>& list = lists[static_cast<std::size_t>(part)];
      std::vector<Candidate> cell;
      for (int at = kCells * part / parts; at < kCells * (part + 1) / parts; ++at) {
        const int r = at >> (2 * kSideBits);
        const int g = kSide + ((at >> kSideBits) & (kSide - 1));
        const int b = 2 * kSide + (at & (kSide - 1));
        const std::vector<int>&nearR = nearest[r], &nearG = nearest[g], &nearB = nearest[b];
        const std::vector<int>&farR = farthest[r], &farG = farthest[g], &farB = farthest[b];
        int bound = std::numeric_limits<int>::max();
        for (std::size_t e = 0; e < n; ++e) bound = std::min(bound, farR[e] + farG[e] + farB[e]);
        cell.clear();
        for (std::size_t e = 0; e < n; ++e) {
          const int near = nearR[e] + nearG[e] + nearB[e];
          if (near <= bound) cell.push_back(Candidate{near, static_cast<std::uint8_t>(e)});
        }
        std::sort(cell.begin(), cell.end(), [](const Candidate& x, const Candidate& y) {
          return x.nearest != y.nearest ? x.nearest < y.nearest : x.index < y.index;
        });
        first_[at] = static_cast<std::uint32_t>(list.size());  // within the part's list for now
        list.insert(list.end(), cell.begin(), cell.end());
      }
    };
    std::vector<std::thread> helpers;
    for (int part = 1; part < parts; ++part) helpers.emplace_back(listCells, part);
    listCells(0);
    for (std::thread& helper : helpers) helper.join();
    for (int part = 0; part < parts; ++part) {
      const auto offset = static_cast<std::uint32_t>(candidates_.size());
      for (int at = kCells * part / parts; at < kCells * (part + 1) / parts; ++at) first_[at] += offset;
      candidates_.insert(candidates_.end(), lists[static_cast<std::size_t>(part)].begin(),
                         lists[static_cast<std::size_t>(part)].end());
    }
    first_[kCells] = static_cast<std::uint32_t>(candidates_.size());
  }

  // Of equally near entries, the lowest index. The candidates come nearest to the cell first, so that
  // the search ends at the first that cannot be nearer than the best found.
  std::uint8_t Nearest(int red, int green, int blue) const {
    const int at = ((red >> kCellBits) << (2 * kSideBits)) | ((green >> kCellBits) << kSideBits) | (blue >> kCellBits);
    const Rgb color{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green), static_cast<std::uint8_t>(blue)};
    const Candidate* candidate = candidates_.data() + first_[at];
    const Candidate* const end = candidates_.data() + first_[at + 1];
    std::uint8_t best = candidate->index;
    int bestDistance = SquaredDistance(color, palette_[best]);
    for (++candidate; candidate != end && candidate->nearest <= bestDistance; ++candidate) {
      const int distance = SquaredDistance(color, palette_[candidate->index]);
      if (distance < bestDistance || (distance == bestDistance && candidate->index < best)) {
        bestDistance = distance, best = candidate->index;
      }
    }
    return best;
  }

 private:
  static constexpr int kCellSide = 1 << kCellBits;
  static constexpr int kSideBits = 8 - kCellBits;
  static constexpr int kSide = 1 << kSideBits;  // cells along each channel
  static constexpr int kCells = kSide * kSide * kSide;

  struct Candidate {
    int nearest;  // the squared distance from the entry to the nearest colour of the cell
    std::uint8_t index;
  };

  const std::vector<Rgb>& palette_;
  std::vector<Candidate> candidates_;
  std::vector<std::uint32_t> first_ = std::vector<std::uint32_t>(kCells + 1);
};

// Cells of 16 on a side are quick to make, cells of 8 quick to search: the finer grid pays from about
// this many pixels on each thread.
using CoarseEntries = NearestEntries<4>;
using FineEntries = NearestEntries<3>;
constexpr std::size_t kFineGridPixels = 4'000'000;

// The colour sums and pixel counts of each entry over the pixels mapped to it. Whole numbers, so that
// the sums of parts add up to the same whatever the parts.
struct EntrySums {
  std::array<std::uint64_t, kMaxPalette> red{}, green{}, blue{}, count{};

  void Add(std::uint8_t index, int r, int g, int b, std::uint64_t times = 1) {
    red[index] += r * times, green[index] += g * times, blue[index] += b * times, count[index] += times;
  }
  void Add(const EntrySums& other) {
    for (std::size_t i = 0; i < kMaxPalette; ++i) {
      red[i] += other.red[i], green[i] += other.green[i], blue[i] += other.blue[i], count[i] += other.count[i];
    }
  }
  // Each entry with pixels moved onto their mean, rounded.
  void MoveToMeans(std::vector<Rgb>& palette) const {
    auto mean = [](std::uint64_t sum, std::uint64_t n) { return static_cast<std::uint8_t>((sum + n / 2) / n); };
    for (std::size_t i = 0; i < palette.size(); ++i) {
      if (count[i] > 0) palette[i] = Rgb{mean(red[i], count[i]), mean(green[i], count[i]), mean(blue[i], count[i])};
    }
  }
};

// Maps the true-colour pixels [begin, end) and sums them up by entry. Colours met before are looked up
// in a small cache of the last one met at each slot. Neighbouring pixels, often of one entry, go to two
// sets of sums in turn, so that adding one need not wait for the other.
template <typename Nearest>
void MapTrueColor(const Image& image, const Nearest& nearest, std::size_t begin, std::size_t end,
                  std::uint8_t* indices, EntrySums& sums) {
  std::array<EntrySums, 2> halves;
  constexpr std::size_t kCacheSlots = std::size_t{1} << 14;
  std::vector<std::uint32_t> cached(kCacheSlots, 0);  // colour + 1; 0 marks an empty slot
  std::vector<std::uint8_t> cachedIndex(kCacheSlots, 0);
  const std::uint8_t* rgb = image.pixels.data() + 3 * begin;
  for (std::size_t i = begin; i < end; ++i, rgb += 3) {
    const std::uint32_t color = (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
    const std::size_t slot = (color * 2654435761u) >> (32 - 14);
    std::uint8_t index;
    if (cached[slot] == color + 1) {
      index = cachedIndex[slot];
    } else {
      index = nearest.Nearest(rgb[0], rgb[1], rgb[2]);
      cached[slot] = color + 1;
      cachedIndex[slot] = index;
    }
    indices[i] = index;
    halves[i & 1].Add(index, rgb[0], rgb[1], rgb[2]);
  }
  sums.Add(halves[0]);
  sums.Add(halves[1]);
}

// One pass over a true-colour image, shared out by rows to `threads` threads.
template <typename Nearest>
void TrueColorPass(const Image& image, const Nearest& nearest, int threads, std::uint8_t* indices,
                   EntrySums& total) {
  const std::size_t count = PixelCount(image);
  const std::size_t width = static_cast<std::size_t>(image.width);
  const std::size_t parts = std::clamp<std::size_t>(static_cast<std::size_t>(threads), 1, image.height);
  std::vector<EntrySums> sums(parts);
  std::vector<std::thread> helpers;
  auto part = [&](std::size_t k) {
    const std::size_t rows = static_cast<std::size_t>(image.height);
    MapTrueColor(image, nearest, rows * k / parts * width, std::min(count, rows * (k + 1) / parts * width), indices,
                 sums[k]);
  };
  for (std::size_t k = 1; k < parts; ++k) helpers.emplace_back(part, k);
  part(0);
  for (std::thread& helper : helpers) helper.join();
  for (const EntrySums& s : sums) total.Add(s);
}

// One pass over a paletted image: each of its entries is mapped once, its pixels through that.
template <typename Nearest>
void PalettedPass(const Image& image, const Nearest& nearest, std::uint8_t* indices, EntrySums& total) {
  std::array<std::uint64_t, kMaxPalette> uses{};
  for (std::uint8_t index : image.pixels) ++uses[index];
  std::array<std::uint8_t, kMaxPalette> mapped{};
  for (std::size_t i = 0; i < kMaxPalette; ++i) {
    const Rgb color = i < image.palette.size() ? image.palette[i] : Rgb{};
    mapped[i] = nearest.Nearest(color.red, color.green, color.blue);
    if (uses[i] > 0) total.Add(mapped[i], color.red, color.green, color.blue, uses[i]);
  }
  std::transform(image.pixels.begin(), image.pixels.end(), indices, [&](std::uint8_t i) { return mapped[i]; });
}

}  // namespace

RemappedPixels RemapToMeans(const Image& image, std::vector<Rgb> palette, int passes, int threads) {
  RemappedPixels result;
  result.indices.resize(PixelCount(image));
  for (int pass = 0; pass < std::max(passes, 1); ++pass) {
    EntrySums sums;
    if (image.IsPaletted()) {
      PalettedPass(image, CoarseEntries(palette, 1), result.indices.data(), sums);
    } else if (result.indices.size() / static_cast<std::size_t>(std::max(threads, 1)) >= kFineGridPixels) {
      TrueColorPass(image, FineEntries(palette, threads), threads, result.indices.data(), sums);
    } else {
      TrueColorPass(image, CoarseEntries(palette, threads), threads, result.indices.data(), sums);
    }
    sums.MoveToMeans(palette);
  }
  result.palette = std::move(palette);
  return result;
}

std::vector<std::uint8_t> RemapDithered(const Image& image, const std::vector<Rgb>& palette) {
  const CoarseEntries nearest(palette, 1);
  const std::size_t width = static_cast<std::size_t>(image.width);
  std::vector<std::uint8_t> indices(PixelCount(image));
  // Errors in sixteenths, for the columns -1 to width: this row's still to come and the next row's.
  std::vector<std::array<int, 3>> thisRow(width + 2), nextRow(width + 2);
  auto colorAt = [&](std::size_t i) {
    if (image.IsPaletted()) {
      return image.pixels[i] < image.palette.size() ? image.palette[image.pixels[i]] : Rgb{};
    }
    return Rgb{image.pixels[3 * i], image.pixels[3 * i + 1], image.pixels[3 * i + 2]};
  };
  auto spread = [](int sixteenths) { return (sixteenths + (sixteenths >= 0 ? 8 : -8)) / 16; };
  for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
    std::fill(nextRow.begin(), nextRow.end(), std::array<int, 3>{});
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t at = y * width + x;
      const Rgb source = colorAt(at);
      const std::array<int, 3> wanted{std::clamp(source.red + spread(thisRow[x + 1][0]), 0, 255),
                                      std::clamp(source.green + spread(thisRow[x + 1][1]), 0, 255),
                                      std::clamp(source.blue + spread(thisRow[x + 1][2]), 0, 255)};
      const std::uint8_t index = nearest.Nearest(wanted[0], wanted[1], wanted[2]);
      indices[at] = index;
      const std::array<int, 3> got{palette[index].red, palette[index].green, palette[index].blue};
      for (int c = 0; c < 3; ++c) {
        const int error = wanted[c] - got[c];
        thisRow[x + 2][c] += 7 * error;
        nextRow[x][c] += 3 * error;
        nextRow[x + 1][c] += 5 * error;
        nextRow[x + 2][c] += error;
      }
    }
    std::swap(thisRow, nextRow);
  }
  return indices;
}

}  // namespace vitrello
