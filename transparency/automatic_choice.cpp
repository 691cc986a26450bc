// SPDX-License-Identifier: GPL-3.0-or-later
#include "transparency/automatic_choice.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace vitrello {

namespace {

// Tolerances in hundredths of a percent: 0 to 10000.
constexpr int kSteps = 10000;
constexpr std::int32_t kLargestSquared = 3 * 255 * 255;

// The share of the distance to the logo's nearest colour that the tolerance takes: a third.
constexpr int kShareOfLogoDistance = 3;
// The logo's nearest colour: this part (a tenth) of the pixels above the split lies nearer.
constexpr std::uint64_t kNearestColourPart = 10;
// A piece whose wall is at least this many times its depth belongs to the logo.
constexpr std::uint32_t kWallOverDepth = 3;
// The pieces of the logo must cover at least a tenth of what the holes cover.
constexpr std::uint64_t kHolesOverPieces = 10;
// The smallest piece that counts: 9 pixels, and 1/20000 of the picture.
constexpr std::uint64_t kSmallestPiece = 9;
constexpr std::uint64_t kPicturePerPiece = 20000;

using Histogram = std::vector<std::uint64_t>;

std::size_t PixelCount(const Image& picture) {
  return static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
}

// For each squared distance (0 to 3 x 255^2), the smallest tolerance in hundredths that takes it in.
std::vector<std::uint16_t> StepsNeeded() {
  std::vector<std::uint16_t> needed(static_cast<std::size_t>(kLargestSquared) + 1, kSteps);
  std::int64_t from = 0;
  for (int step = 0; step <= kSteps && from <= kLargestSquared; ++step) {
    const std::int64_t upTo = std::min<std::int64_t>(LargestSquaredDistance(step / 100.0), kLargestSquared);
    for (; from <= upTo; ++from) needed[static_cast<std::size_t>(from)] = static_cast<std::uint16_t>(step);
  }
  return needed;
}

// How many pixels need each tolerance, 0 to 10000 hundredths, to be taken in with `background`.
Histogram DistanceHistogram(const Image& picture, Rgb background) {
  const std::vector<std::uint16_t> needed = StepsNeeded();
  Histogram counts(kSteps + 1, 0);
  const std::size_t count = PixelCount(picture);
  if (picture.IsPaletted()) {
    std::array<std::uint64_t, 256> byIndex{};
    for (std::size_t at = 0; at < count; ++at) ++byIndex[picture.pixels[at]];
    for (std::size_t i = 0; i < byIndex.size(); ++i) {
      const Rgb color = i < picture.palette.size() ? picture.palette[i] : Rgb{};
      counts[needed[static_cast<std::size_t>(SquaredDistance(color, background))]] += byIndex[i];
    }
    return counts;
  }
  for (std::size_t at = 0; at < count; ++at) {
    const std::uint8_t* rgb = picture.pixels.data() + 3 * at;
    ++counts[needed[static_cast<std::size_t>(SquaredDistance(Rgb{rgb[0], rgb[1], rgb[2]}, background))]];
  }
  return counts;
}

// Otsu's threshold: the step that splits the histogram into the two classes of the largest variance
// between them (the lower class ends at it). None when every pixel lies at one step.
std::optional<int> OtsuThreshold(const Histogram& counts) {
  double total = 0;
  double weighted = 0;
  for (int step = 0; step <= kSteps; ++step) {
    total += static_cast<double>(counts[static_cast<std::size_t>(step)]);
    weighted += static_cast<double>(step) * static_cast<double>(counts[static_cast<std::size_t>(step)]);
  }
  std::optional<int> best;
  double bestVariance = 0;
  double below = 0;
  double belowWeighted = 0;
  for (int step = 0; step < kSteps; ++step) {
    below += static_cast<double>(counts[static_cast<std::size_t>(step)]);
    belowWeighted += static_cast<double>(step) * static_cast<double>(counts[static_cast<std::size_t>(step)]);
    const double above = total - below;
    if (below == 0 || above == 0) continue;
    const double meanBelow = belowWeighted / below;
    const double meanAbove = (weighted - belowWeighted) / above;
    const double variance = below * above * (meanAbove - meanBelow) * (meanAbove - meanBelow);
    if (variance > bestVariance) {
      bestVariance = variance;
      best = step;
    }
  }
  return best;
}

// The step below which a tenth of the pixels above `split` lie.
int NearestLogoStep(const Histogram& counts, int split) {
  std::uint64_t above = 0;
  for (int step = split + 1; step <= kSteps; ++step) above += counts[static_cast<std::size_t>(step)];
  std::uint64_t seen = 0;
  for (int step = split + 1; step <= kSteps; ++step) {
    seen += counts[static_cast<std::size_t>(step)];
    if (seen * kNearestColourPart > above) return step;
  }
  return kSteps;
}

using Distances = std::vector<std::uint16_t>;

// Chessboard distances (8-neighbour steps) to the nearest source pixel, in two passes, held at 65535: the
// sources are the pixels where `mask` is set (or, with sourceWhereSet false, where it is not), and those
// outside the picture when outsideIsSource.
Distances ChessboardDistances(const PixelMask& mask, bool sourceWhereSet, std::int32_t width, std::int32_t height,
                              bool outsideIsSource) {
  constexpr std::uint32_t kFar = std::numeric_limits<std::uint16_t>::max();
  const std::uint32_t outside = outsideIsSource ? 0 : kFar;
  Distances distance(mask.size());
  auto offset = [width](std::int32_t x, std::int32_t y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
  };
  auto at = [&](std::int32_t x, std::int32_t y) -> std::uint32_t {
    if (x < 0 || y < 0 || x >= width || y >= height) return outside;
    return distance[offset(x, y)];
  };
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const bool source = (mask[offset(x, y)] != 0) == sourceWhereSet;
      const std::uint32_t nearest = std::min({at(x - 1, y), at(x - 1, y - 1), at(x, y - 1), at(x + 1, y - 1)});
      distance[offset(x, y)] = source ? 0 : static_cast<std::uint16_t>(std::min(nearest + 1, kFar));
    }
  }
  for (std::int32_t y = height - 1; y >= 0; --y) {
    for (std::int32_t x = width - 1; x >= 0; --x) {
      const std::uint32_t nearest = std::min({at(x + 1, y), at(x + 1, y + 1), at(x, y + 1), at(x - 1, y + 1)});
      distance[offset(x, y)] = static_cast<std::uint16_t>(std::min({at(x, y), nearest + 1, kFar}));
    }
  }
  return distance;
}

// What is known of one enclosed piece.
struct Piece {
  std::uint64_t area = 0;
  bool touchesBorder = false;
  std::uint32_t depth = 0;        // the largest distance from its inside to its edge
  std::uint64_t wall = 0;         // its edge pixels' distances to the reached background, less one, summed
  std::uint64_t edgePixels = 0;   // its pixels beside one outside it
};

// The distances that tell a piece of the logo from a hole.
struct PieceDistances {
  const Distances& depth;         // to the nearest pixel outside the pieces
  const Distances& toBackground;  // to the nearest pixel of the reached background
};

// The 4-connected pieces of the pixels whose mark is `unseen`, each marked `seen` as it is measured;
// a pixel counts as enclosed while its mark is not 0. Depth and wall only with distances.
std::vector<Piece> MeasurePieces(PixelMask& marks, std::uint8_t unseen, std::uint8_t seen, std::int32_t width,
                                 std::int32_t height, const PieceDistances* distances) {
  std::vector<Piece> pieces;
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  std::vector<std::size_t> stack;
  for (std::size_t start = 0; start < marks.size(); ++start) {
    if (marks[start] != unseen) continue;
    Piece piece;
    marks[start] = seen;
    stack.push_back(start);
    while (!stack.empty()) {
      const std::size_t at = stack.back();
      stack.pop_back();
      ++piece.area;
      const std::size_t x = at % w;
      const std::size_t y = at / w;
      const bool border = x == 0 || y == 0 || x + 1 == w || y + 1 == h;
      piece.touchesBorder = piece.touchesBorder || border;
      const std::size_t neighbours[] = {x > 0 ? at - 1 : at, x + 1 < w ? at + 1 : at, y > 0 ? at - w : at,
                                        y + 1 < h ? at + w : at};
      bool edge = border;
      for (std::size_t next : neighbours) {
        edge = edge || marks[next] == 0;
        if (marks[next] != unseen) continue;
        marks[next] = seen;
        stack.push_back(next);
      }
      if (!distances) continue;
      piece.depth = std::max<std::uint32_t>(piece.depth, distances->depth[at]);
      if (!edge) continue;
      ++piece.edgePixels;
      piece.wall += distances->toBackground[at] > 0 ? distances->toBackground[at] - 1u : 0u;
    }
    pieces.push_back(piece);
  }
  return pieces;
}

// Whether a piece belongs to the logo: it does not touch the border, and its mean wall is at least three
// times its depth.
bool IsPartOfLogo(const Piece& piece) {
  return !piece.touchesBorder && piece.edgePixels > 0 &&
         piece.wall >= static_cast<std::uint64_t>(kWallOverDepth) * piece.depth * piece.edgePixels;
}

// The colour of a pixel as a press reads it: an index past the palette reads as black.
Rgb ColorAt(const Image& picture, std::int32_t x, std::int32_t y) {
  if (!picture.IsPaletted()) return picture.PixelColor(x, y);
  const std::uint8_t index =
      picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x)];
  return index < picture.palette.size() ? picture.palette[index] : Rgb{};
}

std::uint64_t BorderPixelCount(const Image& picture) {
  if (picture.Empty()) return 0;
  if (picture.width == 1 || picture.height == 1) return PixelCount(picture);
  return 2 * static_cast<std::uint64_t>(picture.width) + 2 * static_cast<std::uint64_t>(picture.height) - 4;
}

// Calls visit(x, y) once for each border pixel: the top row, the bottom row, then the columns between.
template <typename Visit>
void ForEachBorderPixel(const Image& picture, Visit visit) {
  if (picture.Empty()) return;
  for (std::int32_t x = 0; x < picture.width; ++x) {
    visit(x, 0);
    if (picture.height > 1) visit(x, picture.height - 1);
  }
  for (std::int32_t y = 1; y + 1 < picture.height; ++y) {
    visit(0, y);
    if (picture.width > 1) visit(picture.width - 1, y);
  }
}

}  // namespace

double AutomaticTolerance(const Image& picture, Rgb background) {
  if (picture.Empty()) return 0;
  const Histogram counts = DistanceHistogram(picture, background);
  const std::optional<int> split = OtsuThreshold(counts);
  if (!split) return 0;
  const int steps = NearestLogoStep(counts, *split) / kShareOfLogoDistance;
  return static_cast<double>(steps / 10) / 10;  // in tenths
}

bool OnlyConnectedBackground(const Image& picture, const PixelMask& similar, const PixelMask& connected) {
  const std::size_t count = PixelCount(picture);
  if (count == 0 || similar.size() != count || connected.size() != count) return false;
  PixelMask marks(count, 0);
  for (std::size_t at = 0; at < count; ++at) marks[at] = similar[at] && !connected[at] ? 1 : 0;
  const std::uint64_t smallest = std::max(kSmallestPiece, count / kPicturePerPiece);
  auto counts = [smallest](const Piece& piece) { return piece.area >= smallest; };
  bool inner = false;
  for (const Piece& piece : MeasurePieces(marks, 1, 2, picture.width, picture.height, nullptr)) {
    inner = inner || (counts(piece) && !piece.touchesBorder);
  }
  if (!inner) return false;

  const Distances depth = ChessboardDistances(marks, false, picture.width, picture.height, true);
  const Distances toBackground = ChessboardDistances(connected, true, picture.width, picture.height, false);
  const PieceDistances distances{depth, toBackground};
  std::uint64_t logoArea = 0;
  std::uint64_t holeArea = 0;
  for (const Piece& piece : MeasurePieces(marks, 2, 3, picture.width, picture.height, &distances)) {
    if (counts(piece)) (IsPartOfLogo(piece) ? logoArea : holeArea) += piece.area;
  }
  return logoArea > 0 && logoArea * kHolesOverPieces >= holeArea;
}

SimilarColors AutomaticChoices(const Image& picture, PixelPoint pressed) {
  if (picture.Empty() || pressed.x < 0 || pressed.y < 0 || pressed.x >= picture.width || pressed.y >= picture.height) {
    return SimilarColors{};
  }
  const Rgb background = ColorAt(picture, static_cast<std::int32_t>(pressed.x), static_cast<std::int32_t>(pressed.y));
  SimilarColors choices{AutomaticTolerance(picture, background), false};
  const PixelMask similar = TransparentPixels(picture, pressed, choices);
  const PixelMask connected = TransparentPixels(picture, pressed, SimilarColors{choices.tolerancePercent, true});
  choices.connected = OnlyConnectedBackground(picture, similar, connected);
  return choices;
}

SimilarColors AutomaticChoicesOfColor(const Image& picture, Rgb background) {
  SimilarColors choices{AutomaticTolerance(picture, background), false};
  const PixelMask similar = TransparentPixelsOfColor(picture, background, choices);
  const PixelMask connected = TransparentPixelsOfColor(picture, background, SimilarColors{choices.tolerancePercent, true});
  choices.connected = OnlyConnectedBackground(picture, similar, connected);
  return choices;
}

BorderColor MostCommonBorderColor(const Image& picture) {
  BorderColor found;
  found.border = BorderPixelCount(picture);
  std::map<std::int32_t, std::uint64_t> counts;  // by packed colour
  std::vector<std::int32_t> order;               // the colours in the order they were met
  ForEachBorderPixel(picture, [&](std::int32_t x, std::int32_t y) {
    const std::int32_t packed = PackRgb(ColorAt(picture, x, y));
    if (counts[packed]++ == 0) order.push_back(packed);
  });
  if (picture.IsPaletted()) {
    std::vector<std::int32_t> byIndex;
    for (const Rgb& color : picture.palette) {
      if (counts.contains(PackRgb(color))) byIndex.push_back(PackRgb(color));
    }
    order = byIndex;
  }
  for (std::int32_t packed : order) {
    if (counts[packed] > found.covered) {
      found.covered = counts[packed];
      found.color = UnpackRgb(packed);
    }
  }
  return found;
}

std::uint64_t BorderPixelsWithin(const Image& picture, Rgb color, double tolerancePercent) {
  const std::int64_t largest = LargestSquaredDistance(tolerancePercent);
  std::uint64_t within = 0;
  ForEachBorderPixel(picture, [&](std::int32_t x, std::int32_t y) {
    if (SquaredDistance(ColorAt(picture, x, y), color) <= largest) ++within;
  });
  return within;
}

}  // namespace vitrello
