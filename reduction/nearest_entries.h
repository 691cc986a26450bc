// SPDX-License-Identifier: GPL-3.0-or-later
// The nearest entry of a palette for any colour, by the squared distance of red, green and blue and,
// of equally near entries, the lowest index; found through a table of the colour cube filled as the
// colours are met, or ahead of a pass that several threads share.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "picture/image.h"

namespace vitrello {

// The colours from low to high (inclusive) on each channel.
struct ColorBox {
  std::array<int, 3> low;
  std::array<int, 3> high;
};

// The colour cube is cut into cells of 4 on a side. A cell is listed when a colour of it is first met:
// the entries that can be nearest somewhere in it (those no farther from the cell than the entry whose
// farthest point of the cell is nearest, less those that the entry nearest to the cell's centre beats
// all over it), and the nearest of them for each of its 64 colours. A cell's list comes from that of the
// region of 16 on a side around it, and that from the list of the region of 32 around it, listed the same
// way from the whole palette.
// Nearest and Map fill the tables as they go, for one thread. For several threads, each marks the cells
// its pixels meet, ListMarked lists them all on the threads together, and then each maps its pixels with
// MapListed, which changes nothing. The answers depend on the palette alone.
class NearestEntries {
 public:
  // One bit a cell.
  using CellMarks = std::vector<std::uint64_t>;

  NearestEntries();

  // Takes a palette of 1 to 256 entries and forgets the cells worked out for the one before, keeping
  // the tables' memory.
  void Reset(const std::vector<Rgb>& palette);

  std::uint8_t Nearest(int red, int green, int blue) {
    const std::uint32_t key = KeyOf(red, green, blue);
    const std::uint32_t cell = cells_[key >> kSpotBits];
    if (cell >= kUnlisted) return Unlisted(key, red, green, blue);
    return answers_[(cell << kSpotBits) | (key & kSpotMask)];
  }

  // The nearest entry of each of `count` pixels of red, green and blue.
  void Map(const std::uint8_t* rgb, std::size_t count, std::uint8_t* indices);

  // The same answers as Nearest for `count` colours, searched among the entries of each colour's region
  // without working out its cell, on `threads` threads: for colours met once each, such as the means of
  // bins of colours, in order of their regions.
  void NearestInRegions(const Rgb* colors, std::size_t count, std::uint8_t* indices, int threads);

  // Sets in marks (emptied or made by an earlier Mark) the cells of `count` pixels of red, green and blue.
  void Mark(const std::uint8_t* rgb, std::size_t count, CellMarks& marks) const;
  // Lists every cell marked in any of the marks, on `threads` threads.
  void ListMarked(const std::vector<CellMarks>& marks, int threads);
  // Map for pixels whose cells are listed: reads the tables alone, so that threads may share them.
  void MapListed(const std::uint8_t* rgb, std::size_t count, std::uint8_t* indices) const;

 private:
  static constexpr int kCellBits = 2;  // cells of 4 on a side
  static constexpr int kCellSide = 1 << kCellBits;
  static constexpr int kCellColors = kCellSide * kCellSide * kCellSide;
  static constexpr int kSpotBits = 3 * kCellBits;  // a colour's place in its cell
  static constexpr std::uint32_t kSpotMask = (1u << kSpotBits) - 1;
  static constexpr int kRegionBits = 4;       // the cells' regions: 16 on a side
  static constexpr int kLargeRegionBits = 5;  // and theirs: 32 on a side

  // A cell's state: kUnlisted for a cell not listed yet, else the number of its 64 answers in answers_.
  // Cells of one entry share the first 256, one for each entry, which give it to every colour.
  static constexpr std::uint32_t kUnlisted = 0x80000000u;

  // Red, green and blue of each entry.
  struct Palette {
    std::uint32_t size = 0;
    std::array<std::array<int, 256>, 3> channels{};
  };

  // Works out cells for one thread: the entries of the regions it meets, kept until the next palette.
  class Lister {
   public:
    Lister() { Reset(); }
    void Reset();
    // The cell's state: the entry of a cell of one entry; else its 64 answers are appended to blocks
    // and the state is kUnlisted, for the caller to number them.
    std::uint32_t ListCell(const Palette& palette, int red, int green, int blue, std::vector<std::uint8_t>& blocks);
    std::uint8_t NearestInRegion(const Palette& palette, int red, int green, int blue);

   private:
    // A run of entries in lists_.
    struct Span {
      std::uint32_t first = 0;
      std::uint32_t count = 0;
    };
    // The entries of the colour's region of 2^bits on a side, from those of the region of 2^(bits + 1)
    // around it, or from the whole palette for kLargeRegionBits.
    Span RegionEntries(const Palette& palette, int red, int green, int blue, int bits = kRegionBits);
    // Appends to lists_ those of `count` entries that can be nearest somewhere in the box: entries[i], of
    // colour colors[0..2][i], in index order; with no `entries`, entry i.
    Span ListEntries(const ColorBox& box, const std::array<const int*, 3>& colors, const std::uint8_t* entries,
                     std::uint32_t count);

    std::vector<Span> regions_;        // the entries of each region, once listed, then of each large one
    std::vector<bool> regionListed_;
    std::vector<std::uint8_t> lists_;  // the runs of entries the regions' spans refer to
  };

  // A colour's key: the number of its cell, the bits of the three channels interleaved so that
  // neighbouring cells lie close together, then its spot in the cell.
  std::uint32_t KeyOf(int red, int green, int blue) const {
    return keyParts_[0][red] | keyParts_[1][green] | keyParts_[2][blue];
  }
  // The cells marked in any of the marks and not listed, in order.
  std::vector<std::uint32_t> UnlistedCells(const std::vector<CellMarks>& marks) const;
  // The lowest colour of a cell, by its number.
  Rgb CellColor(std::uint32_t cell) const;
  std::uint8_t Unlisted(std::uint32_t key, int red, int green, int blue);

  Palette palette_;
  std::array<std::array<std::uint32_t, 256>, 3> keyParts_{};  // each channel's bits of a key
  std::vector<std::uint32_t> cells_;   // the state of each cell
  std::vector<std::uint8_t> answers_;  // 64 a cell: the nearest entry of each of its colours
  Lister lister_;                      // the lister of this thread
  std::vector<Lister> helpers_;        // and those of the threads ListMarked and NearestInRegions start
};

}  // namespace vitrello
