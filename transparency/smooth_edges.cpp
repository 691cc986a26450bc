// SPDX-License-Identifier: GPL-3.0-or-later
#include "transparency/smooth_edges.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>

#include "base/runtime_error.h"

namespace vitrello {

namespace {

// How far a colour may lie from the line between the background colour and another colour and still be
// taken as their blend: a fixed part for the rounding of a blend to whole values and the palette's
// quantisation, and a part that grows with the other colour's distance from the background.
constexpr double kBlendSlack = 6.0;
constexpr double kBlendSlackShare = 0.08;

struct Color3 {
  int red;
  int green;
  int blue;
};

Color3 Minus(Rgb a, Rgb b) { return Color3{a.red - b.red, a.green - b.green, a.blue - b.blue}; }
std::int64_t Dot(Color3 a, Color3 b) {
  return std::int64_t{a.red} * b.red + std::int64_t{a.green} * b.green + std::int64_t{a.blue} * b.blue;
}

// p taken as a blend of the background and q: q's share, and whether p lies near enough to that line.
struct Blend {
  double share = 0;
  bool fits = false;
};

Blend FitBlend(Color3 p, Color3 q) {
  const std::int64_t qq = Dot(q, q);
  if (qq == 0) return {};
  const double share = static_cast<double>(Dot(p, q)) / static_cast<double>(qq);
  if (share <= 0) return {};
  const double red = p.red - share * q.red;
  const double green = p.green - share * q.green;
  const double blue = p.blue - share * q.blue;
  const double slack = kBlendSlack + kBlendSlackShare * std::sqrt(static_cast<double>(qq));
  return Blend{share, red * red + green * green + blue * blue <= slack * slack};
}

// The picture's pixels as colours, a paletted picture's through its palette.
class Colors {
 public:
  explicit Colors(const Image& picture) : picture_(picture) {}
  Rgb operator()(std::size_t at) const {
    if (picture_.IsPaletted()) return picture_.palette[picture_.pixels[at]];
    const std::uint8_t* rgb = picture_.pixels.data() + 3 * at;
    return Rgb{rgb[0], rgb[1], rgb[2]};
  }

 private:
  const Image& picture_;
};

void CheckSizes(const Image& picture, const PixelMask& background) {
  const std::size_t count = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
  const std::size_t channels = picture.IsPaletted() ? 1 : 3;
  if (picture.width < 0 || picture.height < 0 || picture.pixels.size() != count * channels) {
    Raise(kErrInvalidCall, "the pixels do not match the " + std::to_string(picture.width) + " x " +
                               std::to_string(picture.height) + " picture");
  }
  if (picture.IsPaletted()) {
    for (std::uint8_t index : picture.pixels) {
      if (index >= picture.palette.size()) Raise(kErrInvalidCall, "a pixel index lies past the palette");
    }
  }
  if (background.size() != count) {
    Raise(kErrInvalidCall, "the background mask has " + std::to_string(background.size()) + " pixels, the picture " +
                               std::to_string(count));
  }
}

// 1 where any pixel of `marked` lies within `depth` pixels across and along (a square dilation), in two
// passes of a sliding count: linear in the pixels.
std::vector<std::uint8_t> Dilated(const std::vector<std::uint8_t>& marked, std::int32_t width, std::int32_t height,
                                  int depth) {
  auto line = [depth](auto read, auto write, std::int32_t length) {
    int count = 0;
    for (std::int32_t i = 0; i < std::min(length, depth); ++i) count += read(i);
    for (std::int32_t i = 0; i < length; ++i) {
      if (i + depth < length) count += read(i + depth);
      if (i - depth - 1 >= 0) count -= read(i - depth - 1);
      write(i, count > 0);
    }
  };
  const auto w = static_cast<std::size_t>(width);
  std::vector<std::uint8_t> across(marked.size(), 0);
  for (std::int32_t y = 0; y < height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * w;
    line([&](std::int32_t x) { return marked[row + static_cast<std::size_t>(x)] ? 1 : 0; },
         [&](std::int32_t x, bool on) { across[row + static_cast<std::size_t>(x)] = on ? 1 : 0; }, width);
  }
  std::vector<std::uint8_t> both(marked.size(), 0);
  for (std::int32_t x = 0; x < width; ++x) {
    const auto column = static_cast<std::size_t>(x);
    line([&](std::int32_t y) { return across[static_cast<std::size_t>(y) * w + column]; },
         [&](std::int32_t y, bool on) { both[static_cast<std::size_t>(y) * w + column] = on ? 1 : 0; }, height);
  }
  return both;
}

// 1 for every pixel that is not background and lies within kEdgeDepth pixels of a background pixel.
std::vector<std::uint8_t> EdgePixels(const PixelMask& background, std::int32_t width, std::int32_t height) {
  std::vector<std::uint8_t> edge = Dilated(background, width, height, kEdgeDepth);
  for (std::size_t at = 0; at < edge.size(); ++at) edge[at] = edge[at] && !background[at] ? 1 : 0;
  return edge;
}

// The colour an edge pixel is a blend of, and its share; none when it is no blend of the background.
struct EdgeColor {
  Rgb color;
  double share;
};

class EdgeUnblender {
 public:
  EdgeUnblender(const Image& picture, const PixelMask& background, const std::vector<std::uint8_t>& edge, Rgb b)
      : picture_(picture), colors_(picture), background_(background), edge_(edge), b_(b) {}

  std::optional<EdgeColor> At(std::int32_t x, std::int32_t y) const {
    const std::int32_t width = picture_.width;
    const std::int32_t height = picture_.height;
    const Color3 p = Minus(colors_(Offset(x, y)), b_);
    std::optional<EdgeColor> inner;
    std::int64_t innerDistance = 0;
    std::optional<EdgeColor> outer;
    std::int64_t outerReach = 0;
    for (std::int32_t ny = std::max(0, y - kEdgeReach); ny <= std::min(height - 1, y + kEdgeReach); ++ny) {
      for (std::int32_t nx = std::max(0, x - kEdgeReach); nx <= std::min(width - 1, x + kEdgeReach); ++nx) {
        const std::size_t at = Offset(nx, ny);
        if (background_[at] || (nx == x && ny == y)) continue;
        const Rgb color = colors_(at);
        const Color3 q = Minus(color, b_);
        const Blend blend = FitBlend(p, q);
        if (!blend.fits) continue;
        const std::int64_t distance = std::int64_t{nx - x} * (nx - x) + std::int64_t{ny - y} * (ny - y);
        if (!edge_[at]) {
          if (!inner || distance < innerDistance) {
            inner = EdgeColor{color, blend.share};
            innerDistance = distance;
          }
        } else if (const std::int64_t reach = Dot(q, q); !outer || reach > outerReach) {
          outer = EdgeColor{color, blend.share};
          outerReach = reach;
        }
      }
    }
    return inner ? inner : outer;
  }

 private:
  std::size_t Offset(std::int32_t x, std::int32_t y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(picture_.width) + static_cast<std::size_t>(x);
  }

  const Image& picture_;
  Colors colors_;
  const PixelMask& background_;
  const std::vector<std::uint8_t>& edge_;
  Rgb b_;
};

void Put(AlphaPicture& out, std::size_t at, Rgb color, std::uint8_t alpha) {
  std::uint8_t* rgb = out.colors.pixels.data() + 3 * at;
  rgb[0] = color.red;
  rgb[1] = color.green;
  rgb[2] = color.blue;
  out.alpha[at] = alpha;
}

}  // namespace

AlphaPicture SmoothEdges(const Image& picture, const PixelMask& background, Rgb backgroundColor) {
  CheckSizes(picture, background);
  const std::int32_t width = picture.width;
  const std::int32_t height = picture.height;
  AlphaPicture out;
  out.colors.width = width;
  out.colors.height = height;
  out.colors.pixels.resize(3 * background.size());
  out.alpha.resize(background.size());
  const std::vector<std::uint8_t> edge = EdgePixels(background, width, height);
  const Colors colors(picture);
  const EdgeUnblender unblender(picture, background, edge, backgroundColor);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
      if (background[at]) {
        Put(out, at, backgroundColor, 0);
        continue;
      }
      const Rgb own = colors(at);
      std::optional<EdgeColor> blend;
      if (edge[at]) blend = unblender.At(x, y);
      const long alpha = blend ? std::lround(255 * blend->share) : 255;
      if (alpha >= 255) {
        Put(out, at, own, 255);
      } else {
        Put(out, at, blend->color, static_cast<std::uint8_t>(alpha));
      }
    }
  }
  return out;
}

}  // namespace vitrello
