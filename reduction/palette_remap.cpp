// SPDX-License-Identifier: GPL-3.0-or-later
// Pixels mapped to their nearest palette entries, the palette refined to the means of its pixels, and
// Floyd-Steinberg dithering.
#include "reduction/palette_remap.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <numeric>
#include <string>

#include "base/runtime_error.h"
#include "reduction/nearest_entries.h"
#include "reduction/reduction_threads.h"

namespace vitrello {

namespace {

constexpr std::size_t kMaxPalette = 256;

std::size_t PixelCount(const Image& image) {
  return static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
}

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

// The colour sums of a run of pixels, each entry's red, green and blue packed into 21 bits apiece of one
// number, with room for kPackedRun pixels; then added to the whole sums.
constexpr std::size_t kPackedRun = std::size_t{1} << 13;
struct PackedSums {
  std::array<std::uint64_t, kMaxPalette> colors{};
  std::array<std::uint32_t, kMaxPalette> count{};

  void Add(std::uint8_t index, std::uint64_t r, std::uint64_t g, std::uint64_t b) {
    colors[index] += r | (g << 21) | (b << 42);
    ++count[index];
  }
  void MoveInto(EntrySums& sums) {
    constexpr std::uint64_t kMask = (std::uint64_t{1} << 21) - 1;
    for (std::size_t i = 0; i < kMaxPalette; ++i) {
      if (count[i] == 0) continue;
      sums.red[i] += colors[i] & kMask, sums.green[i] += (colors[i] >> 21) & kMask, sums.blue[i] += colors[i] >> 42;
      sums.count[i] += count[i];
      colors[i] = 0, count[i] = 0;
    }
  }
};

// Maps the true-colour pixels [begin, end) and sums them up by entry, a short run at a time: through the
// finder's Map, which lists cells as it meets them, or with `shared`, its MapListed, for a finder other
// threads map with too. Neighbouring pixels, often of one entry, go to two sets of sums in turn, so that
// adding one need not wait for the other.
void MapTrueColor(const Image& image, NearestEntries& nearest, bool shared, std::size_t begin, std::size_t end,
                  std::uint8_t* indices, EntrySums& sums) {
  constexpr std::size_t kRun = 256;
  static_assert(kPackedRun % kRun == 0);
  std::array<PackedSums, 2> halves;
  const std::uint8_t* rgb = image.pixels.data() + 3 * begin;
  std::array<std::uint8_t, kRun> mapped;
  for (std::size_t at = begin; at < end;) {
    const std::size_t packedEnd = std::min(end, at + 2 * kPackedRun);
    for (; at < packedEnd; at += kRun) {
      const std::size_t count = std::min(kRun, packedEnd - at);
      if (shared) {
        nearest.MapListed(rgb, count, mapped.data());
      } else {
        nearest.Map(rgb, count, mapped.data());
      }
      std::size_t i = 0;
      for (; i + 1 < count; i += 2, rgb += 6) {
        halves[0].Add(mapped[i], rgb[0], rgb[1], rgb[2]);
        halves[1].Add(mapped[i + 1], rgb[3], rgb[4], rgb[5]);
      }
      if (i < count) halves[0].Add(mapped[i], rgb[0], rgb[1], rgb[2]), rgb += 3;
      if (indices) std::copy_n(mapped.begin(), count, indices + at);
    }
    halves[0].MoveInto(sums);
    halves[1].MoveInto(sums);
  }
}

// One pass over a true-colour image, shared out by rows to `parts` threads: on one, the finder lists
// cells as it maps; on more, each marks the cells of its rows, they list those together and then map
// their rows through the same tables.
void TrueColorPass(const Image& image, NearestEntries& nearest, std::size_t parts, std::uint8_t* indices,
                   EntrySums& total) {
  const std::size_t count = PixelCount(image);
  const std::size_t width = static_cast<std::size_t>(image.width);
  const std::size_t rows = static_cast<std::size_t>(image.height);
  auto begin = [&](std::size_t k) { return rows * k / parts * width; };
  auto end = [&](std::size_t k) { return std::min(count, rows * (k + 1) / parts * width); };
  std::vector<EntrySums> sums(parts);
  if (parts == 1) {
    MapTrueColor(image, nearest, false, 0, count, indices, sums[0]);
  } else {
    std::vector<NearestEntries::CellMarks> marks(parts);
    OnThreads(parts, [&](std::size_t k) {
      nearest.Mark(image.pixels.data() + 3 * begin(k), end(k) - begin(k), marks[k]);
    });
    nearest.ListMarked(marks, static_cast<int>(parts));
    OnThreads(parts, [&](std::size_t k) { MapTrueColor(image, nearest, true, begin(k), end(k), indices, sums[k]); });
  }
  for (const EntrySums& s : sums) total.Add(s);
}

// One pass over a paletted image: each of its entries is mapped once, its pixels through that.
void PalettedPass(const Image& image, NearestEntries& nearest, std::uint8_t* indices, EntrySums& total) {
  std::array<std::uint64_t, kMaxPalette> uses{};
  for (std::uint8_t index : image.pixels) ++uses[index];
  std::array<std::uint8_t, kMaxPalette> mapped{};
  for (std::size_t i = 0; i < kMaxPalette; ++i) {
    const Rgb color = i < image.palette.size() ? image.palette[i] : Rgb{};
    mapped[i] = nearest.Nearest(color.red, color.green, color.blue);
    if (uses[i] > 0) total.Add(mapped[i], color.red, color.green, color.blue, uses[i]);
  }
  if (!indices) return;
  std::transform(image.pixels.begin(), image.pixels.end(), indices, [&](std::uint8_t i) { return mapped[i]; });
}

ColorBins CountBins(const Image& image) {
  constexpr std::size_t kBins = std::size_t{1} << 18;
  using Sums = ColorBins::Sums;
  // Each bin's place among the sums plus one, 0 for a bin not met: the sums, in the order the bins are
  // met, take a few bytes for each bin met rather than for every bin. The table (1 MB) goes when the
  // bins are counted, before the passes that need memory of their own; the lists of the bins met keep
  // their memory for the thread's next reduction.
  std::vector<std::uint32_t> places(kBins, 0);
  thread_local std::vector<std::uint32_t> keys, order;
  thread_local std::vector<Sums> met;
  keys.clear();
  met.clear();
  auto add = [&](std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t times) {
    const std::uint32_t at = ((red & 0xFC) << 10) | ((green & 0xFC) << 4) | (blue >> 2);
    std::uint32_t& place = places[at];
    if (place == 0) {
      keys.push_back(at);
      met.push_back(Sums{});
      place = static_cast<std::uint32_t>(met.size());
    }
    Sums& sums = met[place - 1];
    sums.count += times, sums.red += red * times, sums.green += green * times, sums.blue += blue * times;
  };
  if (image.IsPaletted()) {
    std::array<std::uint32_t, kMaxPalette> uses{};
    for (std::uint8_t index : image.pixels) ++uses[index];
    for (std::size_t i = 0; i < kMaxPalette; ++i) {
      const Rgb color = i < image.palette.size() ? image.palette[i] : Rgb{};
      if (uses[i] > 0) add(color.red, color.green, color.blue, uses[i]);
    }
  } else {
    const std::uint8_t* rgb = image.pixels.data();
    for (const std::uint8_t* end = rgb + image.pixels.size(); rgb != end; rgb += 3) add(rgb[0], rgb[1], rgb[2], 1);
  }
  // The bins in the order of their colours.
  order.resize(keys.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
  ColorBins bins;
  bins.sums.reserve(met.size());
  bins.means.reserve(met.size());
  for (std::uint32_t i : order) {
    const Sums& sums = met[i];
    auto mean = [&](std::uint32_t sum) { return static_cast<std::uint8_t>((sum + sums.count / 2) / sums.count); };
    bins.sums.push_back(sums);
    bins.means.push_back(Rgb{mean(sums.red), mean(sums.green), mean(sums.blue)});
  }
  return bins;
}

// The finder of the calling thread, kept with its tables' memory for the thread's next passes.
NearestEntries& ThreadFinder() {
  thread_local NearestEntries finder;
  return finder;
}

// The passes of RemapToMeans, with the indices of the last written to `indices` unless it is null.
std::vector<Rgb> PassesToMeans(const Image& image, std::vector<Rgb> palette, int passes, int threads,
                               std::uint8_t* indices) {
  const std::size_t parts = image.IsPaletted() ? 1 : std::clamp<std::size_t>(static_cast<std::size_t>(threads), 1,
                                                                              static_cast<std::size_t>(image.height));
  NearestEntries& nearest = ThreadFinder();
  for (int pass = 0; pass < std::max(passes, 1); ++pass) {
    nearest.Reset(palette);
    EntrySums sums;
    if (image.IsPaletted()) {
      PalettedPass(image, nearest, indices, sums);
    } else {
      TrueColorPass(image, nearest, parts, indices, sums);
    }
    sums.MoveToMeans(palette);
  }
  return palette;
}

}  // namespace

RemappedPixels RemapToMeans(const Image& image, std::vector<Rgb> palette, int passes, int threads) {
  RemappedPixels result;
  result.indices.resize(PixelCount(image));
  result.palette = PassesToMeans(image, std::move(palette), passes, threads, result.indices.data());
  return result;
}

std::vector<Rgb> RefineOnPixels(const Image& image, std::vector<Rgb> palette, int passes, int threads) {
  return PassesToMeans(image, std::move(palette), passes, threads, nullptr);
}

ColorBins BinnedColors(const Image& image) {
  if (PixelCount(image) > kLargestBinnedImage) {
    Raise(kErrInvalidCall, "Colour reduction: " + std::to_string(PixelCount(image)) + " pixels are too many to bin");
  }
  return CountBins(image);
}

std::vector<Rgb> RefineOnBins(const ColorBins& bins, std::vector<Rgb> palette, int passes, int threads) {
  const std::size_t count = bins.sums.size();
  std::vector<std::uint8_t> entryOf(count);
  std::vector<std::uint32_t> searched;  // the bins searched in this pass
  std::vector<Rgb> searchedMeans;
  std::vector<std::uint8_t> found;
  NearestEntries& nearest = ThreadFinder();
  for (int pass = 0; pass < passes; ++pass) {
    nearest.Reset(palette);
    // A bin whose mean is nearer to its last entry than half the distance from that entry to any other
    // keeps it: no other can be as near. The others are searched.
    std::array<std::int32_t, kMaxPalette> alone;  // 4 x the squared distance of half that way
    for (std::size_t e = 0; e < palette.size(); ++e) {
      std::int32_t least = std::numeric_limits<std::int32_t>::max();
      for (std::size_t f = 0; f < palette.size(); ++f) {
        if (f != e) least = std::min(least, SquaredDistance(palette[e], palette[f]));
      }
      alone[e] = least;
    }
    searched.clear();
    searchedMeans.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
      if (pass == 0 || 4 * SquaredDistance(bins.means[i], palette[entryOf[i]]) >= alone[entryOf[i]]) {
        searched.push_back(i);
        searchedMeans.push_back(bins.means[i]);
      }
    }
    found.resize(searched.size());
    nearest.NearestInRegions(searchedMeans.data(), searchedMeans.size(), found.data(), threads);
    for (std::size_t k = 0; k < searched.size(); ++k) entryOf[searched[k]] = found[k];
    EntrySums sums;
    for (std::size_t i = 0; i < count; ++i) {
      const ColorBins::Sums& bin = bins.sums[i];
      const std::uint8_t e = entryOf[i];
      sums.red[e] += bin.red, sums.green[e] += bin.green, sums.blue[e] += bin.blue, sums.count[e] += bin.count;
    }
    sums.MoveToMeans(palette);
  }
  return palette;
}

std::vector<std::uint8_t> RemapDithered(const Image& image, const std::vector<Rgb>& palette) {
  NearestEntries& nearest = ThreadFinder();
  nearest.Reset(palette);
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
