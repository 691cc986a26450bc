// SPDX-License-Identifier: GPL-3.0-or-later
#include "transparency/transparent_pixels.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "base/runtime_error.h"

namespace vitrello {

namespace {

// Works out which pixels of a picture turn transparent and rewrites palette indices so that these
// alone hold the transparent index. A mask of the kind PixelsSavedTransparent returns is what
// WriteTransparentPixels takes; the latter changes the picture in place. When opaque pixels must
// leave the transparent index and no entry can take them, the two nearest colours are merged, by
// the same search that FreeOneEntry uses. Index changes go through 256-entry tables, so a pixel's
// byte can't index past them. Nothing is kept between calls.
constexpr std::size_t kFullPalette = 256;

using IndexCounts = std::array<std::uint64_t, kFullPalette>;

IndexCounts CountIndices(const Image& picture) {
  IndexCounts counts{};
  for (std::uint8_t index : picture.pixels) ++counts[index];
  return counts;
}

// The two nearest colours of a 256-entry palette, `keep` left out: the more used one is kept (the lower
// index on a tie), the other freed. The first pair in index order wins a tie of distances.
MergedColors NearestColors(const std::vector<Rgb>& palette, const IndexCounts& counts, std::optional<int> keep) {
  std::int64_t nearest = std::numeric_limits<std::int64_t>::max();
  MergedColors pair;
  for (std::size_t a = 0; a < palette.size(); ++a) {
    // An empty `keep` equals no index, so then no entry is skipped.
    if (static_cast<int>(a) == keep) continue;
    for (std::size_t b = a + 1; b < palette.size(); ++b) {
      if (static_cast<int>(b) == keep) continue;
      const std::int64_t distance = SquaredDistance(palette[a], palette[b]);
      // With >=, a later pair at the same distance doesn't replace the earlier one.
      if (distance >= nearest) continue;
      nearest = distance;
      const auto first = static_cast<int>(a);
      const auto second = static_cast<int>(b);
      pair = counts[b] > counts[a] ? MergedColors{second, first} : MergedColors{first, second};
    }
  }
  return pair;
}

void RemapPixels(Image& picture, const std::array<std::uint8_t, kFullPalette>& remap) {
  for (std::uint8_t& index : picture.pixels) index = remap[index];
}

std::array<std::uint8_t, kFullPalette> IdentityMap() {
  std::array<std::uint8_t, kFullPalette> map{};
  for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<std::uint8_t>(i);
  return map;
}

// An entry other than `index` that holds its colour, else one that no pixel uses; none when neither exists.
std::optional<int> EntryToShare(const std::vector<Rgb>& palette, const IndexCounts& counts, int index) {
  // A repeat of the colour is sought first because sharing it leaves the palette's colours as they
  // are, even if pixels use it. An unused entry has to be recoloured by the caller.
  const Rgb color = palette[static_cast<std::size_t>(index)];
  for (std::size_t e = 0; e < palette.size(); ++e) {
    if (static_cast<int>(e) != index && palette[e] == color) return static_cast<int>(e);
  }
  for (std::size_t e = 0; e < palette.size(); ++e) {
    if (static_cast<int>(e) != index && counts[e] == 0) return static_cast<int>(e);
  }
  return std::nullopt;
}

}  // namespace

bool HasSpareEntry(const Image& picture) {
  if (!picture.IsPaletted()) return false;
  if (picture.palette.size() < kFullPalette) return true;
  // From here the palette is full, so a spare entry can only be an unused or a repeated one.
  const IndexCounts counts = CountIndices(picture);
  for (std::size_t e = 0; e < kFullPalette; ++e) {
    if (counts[e] == 0) return true;
    for (std::size_t other = 0; other < e; ++other) {
      if (picture.palette[other] == picture.palette[e]) return true;
    }
  }
  return false;
}

std::optional<MergedColors> FreeOneEntry(Image& picture, std::optional<int> keep) {
  // Past this check every entry is used and all colours differ, so a merge really costs the
  // picture one colour.
  if (!picture.IsPaletted() || HasSpareEntry(picture)) return std::nullopt;
  const MergedColors merged = NearestColors(picture.palette, CountIndices(picture), keep);
  std::array<std::uint8_t, kFullPalette> remap = IdentityMap();
  remap[static_cast<std::size_t>(merged.freed)] = static_cast<std::uint8_t>(merged.kept);
  RemapPixels(picture, remap);
  // The freed entry now repeats the kept colour, so HasSpareEntry becomes true and a second call
  // changes nothing.
  picture.palette[static_cast<std::size_t>(merged.freed)] = picture.palette[static_cast<std::size_t>(merged.kept)];
  return merged;
}

PixelMask PixelsSavedTransparent(const Image& picture, int transparentIndex, PixelPoint pressed,
                                 const SimilarColors& choices) {
  // `pressed` matters only here; the exact choice below goes by the index alone.
  if (!choices.IsExact()) return TransparentPixels(picture, pressed, choices);
  PixelMask mask(picture.pixels.size() / (picture.IsPaletted() ? 1 : 3), 0);
  if (!picture.IsPaletted() || transparentIndex < 0 || transparentIndex >= static_cast<int>(picture.palette.size())) {
    return mask;
  }
  // The hand-over gives each pixel the lowest index of its colour.
  const std::size_t target = static_cast<std::size_t>(transparentIndex);
  // If entries 2 and 5 share a colour, index 5 gives an empty mask, while index 2 marks the pixels
  // of both.
  for (std::size_t e = 0; e < target; ++e) {
    if (picture.palette[e] == picture.palette[target]) return mask;
  }
  std::array<std::uint8_t, kFullPalette> becomesTransparent{};
  for (std::size_t e = target; e < picture.palette.size(); ++e) {
    becomesTransparent[e] = picture.palette[e] == picture.palette[target] ? 1 : 0;
  }
  for (std::size_t at = 0; at < mask.size(); ++at) mask[at] = becomesTransparent[picture.pixels[at]];
  return mask;
}

std::optional<MergedColors> WriteTransparentPixels(Image& picture, const PixelMask& mask, int transparentIndex) {
  // All checks come before the first change, so a call that raises leaves the picture untouched.
  if (!picture.IsPaletted()) Raise(kErrInvalidCall, "only a paletted picture has a transparent index");
  if (mask.size() != picture.pixels.size()) {
    Raise(kErrInvalidCall, "the mask has " + std::to_string(mask.size()) + " pixels, the picture " +
                               std::to_string(picture.pixels.size()));
  }
  if (transparentIndex < 0 || transparentIndex >= static_cast<int>(picture.palette.size())) {
    Raise(kErrInvalidCall, "the transparent index " + std::to_string(transparentIndex) + " lies outside the palette");
  }
  const auto target = static_cast<std::uint8_t>(transparentIndex);
  // What the picture will use, and whether any pixel of the transparent index stays opaque.
  IndexCounts counts{};
  bool opaqueOfTarget = false;
  for (std::size_t at = 0; at < mask.size(); ++at) {
    const std::uint8_t index = picture.pixels[at];
    if (mask[at]) {
      // Masked pixels count for the target, not their old index, so an entry whose pixels are all
      // masked counts as unused and can be taken over.
      ++counts[target];
    } else {
      ++counts[index];
      opaqueOfTarget = opaqueOfTarget || index == target;
    }
  }

  std::array<std::uint8_t, kFullPalette> remap = IdentityMap();
  std::optional<MergedColors> merged;
  // Without opaque pixels on the target, the palette and the identity map stay as they are, and
  // only masked pixels change.
  if (opaqueOfTarget) {
    std::optional<int> twin = EntryToShare(picture.palette, counts, transparentIndex);
    if (!twin && picture.palette.size() < kFullPalette) {
      twin = static_cast<int>(picture.palette.size());
      picture.palette.push_back(picture.palette[target]);
    }
    if (!twin) {
      // Keeping the target out of the merge means its colour survives to be copied, and its map
      // entry stays free for the move below.
      merged = NearestColors(picture.palette, counts, transparentIndex);
      remap[static_cast<std::size_t>(merged->freed)] = static_cast<std::uint8_t>(merged->kept);
      twin = merged->freed;
    }
    // Changes nothing for an entry that already has this colour; an unused or freed one takes it
    // here. Pixels of a freed entry keep their look only through the map to `kept`.
    picture.palette[static_cast<std::size_t>(*twin)] = picture.palette[target];
    remap[target] = static_cast<std::uint8_t>(*twin);
  }
  // Each pixel is mapped once, from its old index, so moves don't chain. With target 7, kept 3 and
  // freed 9, masked pixels become 7, opaque 7s become 9, and old 9s become 3.
  for (std::size_t at = 0; at < mask.size(); ++at) {
    std::uint8_t& index = picture.pixels[at];
    index = mask[at] ? target : remap[index];
  }
  return merged;
}

}  // namespace vitrello
