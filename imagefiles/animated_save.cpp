// SPDX-License-Identifier: GPL-3.0-or-later
// The animated GIF save: the later frames composed on the screen as browsers compose them, recoloured as
// the first frame's palette was, their background found as in the first frame, and each written on its
// own, so that nothing of an earlier frame shows through its transparent pixels.
#include "imagefiles/animated_save.h"

#include <algorithm>
#include <new>
#include <utility>

#include "base/runtime_error.h"
#include "codecs/gif_codec.h"
#include "picture/frame_canvas.h"
#include "reduction/color_reduction.h"
#include "transparency/transparent_pixels.h"

namespace vitrello {

namespace {

constexpr std::size_t kFullPalette = 256;

// Packed colours and a value for each, by open addressing; a packed colour is never negative, so -1
// marks an empty slot.
class ColorIndex {
 public:
  ColorIndex() : slots_(kFirstCapacity) {}

  // The value of a colour; -1 when it has none.
  int Find(std::int32_t color) const {
    for (std::size_t at = Slot(color);; at = (at + 1) & (slots_.size() - 1)) {
      if (slots_[at].color == color) return slots_[at].value;
      if (slots_[at].color == kEmpty) return -1;
    }
  }
  // Gives a colour a value, unless it has one already.
  void Insert(std::int32_t color, int value) {
    if (2 * (size_ + 1) > slots_.size()) Grow();
    std::size_t at = Slot(color);
    while (slots_[at].color != kEmpty) {
      if (slots_[at].color == color) return;
      at = (at + 1) & (slots_.size() - 1);
    }
    slots_[at] = Entry{color, value};
    ++size_;
  }
  std::size_t Size() const { return size_; }

 private:
  static constexpr std::int32_t kEmpty = -1;
  static constexpr std::size_t kFirstCapacity = 1024;
  struct Entry {
    std::int32_t color = kEmpty;
    int value = -1;
  };
  std::size_t Slot(std::int32_t color) const {
    return (static_cast<std::uint32_t>(color) * 2654435761u) & (slots_.size() - 1);
  }
  void Grow() {
    std::vector<Entry> old(slots_.size() * 2);
    old.swap(slots_);
    size_ = 0;
    for (const Entry& entry : old) {
      if (entry.color != kEmpty) Insert(entry.color, entry.value);
    }
  }

  std::vector<Entry> slots_;
  std::size_t size_ = 0;
};

// What the background buttons changed between two palettes of the first frame, as colours: each colour
// of `before` whose entry `after` shows otherwise becomes what the first such entry shows. The buttons
// change every entry of a colour alike, so each colour has one change.
class ColorChanges {
 public:
  ColorChanges(const std::vector<Rgb>& before, const std::vector<Rgb>& after) {
    for (std::size_t e = 0; e < before.size() && e < after.size(); ++e) {
      if (!(before[e] == after[e])) changes_.Insert(PackRgb(before[e]), PackRgb(after[e]));
    }
  }
  bool None() const { return changes_.Size() == 0; }
  std::int32_t Map(std::int32_t color) const {
    const int changed = changes_.Find(color);
    return changed >= 0 ? changed : color;
  }

 private:
  ColorIndex changes_;
};

// The colour a pixel shows where the frames leave the screen clear: inside the first frame's rectangle
// the colour of its transparent index (what the first frame shows for its own clear pixels), else and
// outside it the screen's background colour, as the first frame shows the screen around it.
class ClearColor {
 public:
  ClearColor(const Animation& animation, std::int32_t width) : width_(width) {
    const Frame& first = animation.frames.front();
    left_ = first.left;
    top_ = first.top;
    right_ = first.left + first.width;
    bottom_ = first.top + first.height;
    outside_ = PackRgb(animation.background);
    const bool ownClear = first.transparentIndex >= 0 &&
                          static_cast<std::size_t>(first.transparentIndex) < first.palette.size();
    inside_ = ownClear ? PackRgb(first.palette[static_cast<std::size_t>(first.transparentIndex)]) : outside_;
  }
  std::int32_t At(std::size_t at) const {
    const auto x = static_cast<std::int32_t>(at % static_cast<std::size_t>(width_));
    const auto y = static_cast<std::int32_t>(at / static_cast<std::size_t>(width_));
    return x >= left_ && x < right_ && y >= top_ && y < bottom_ ? inside_ : outside_;
  }

 private:
  std::int32_t width_;
  std::int32_t left_, top_, right_, bottom_;
  std::int32_t inside_, outside_;
};

std::int32_t PackedAt(const Image& rgb, std::size_t at) {
  return rgb.pixels[3 * at] + 256 * rgb.pixels[3 * at + 1] + 65536 * rgb.pixels[3 * at + 2];
}

// The rectangle of a frame's pixels that are not transparent; a frame transparent throughout keeps its
// top-left pixel.
struct Box {
  std::int32_t left = 0, top = 0, width = 1, height = 1;
};

Box OpaqueBox(const Image& rgb, const PixelMask& mask) {
  if (mask.empty()) return Box{0, 0, rgb.width, rgb.height};
  std::int32_t left = rgb.width, top = rgb.height, right = -1, bottom = -1;
  for (std::int32_t y = 0; y < rgb.height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(rgb.width);
    for (std::int32_t x = 0; x < rgb.width; ++x) {
      if (mask[row + static_cast<std::size_t>(x)]) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = y;
    }
  }
  if (right < 0) return Box{};
  return Box{left, top, right - left + 1, bottom - top + 1};
}

// The later frames, one after the other, as WriteAnimatedGif describes them.
class LaterFrames {
 public:
  LaterFrames(const FirstFrameSaved& first, const OpenedAnimation& opened)
      : first_(first),
        animation_(opened.animation),
        canvas_(first.picture.width, first.picture.height),
        clear_(opened.animation, first.picture.width),
        changes_(opened.firstColors, first.handedColors) {
    const std::vector<Rgb>& palette = first.picture.palette;
    chosen_ = first.transpIndex >= 0 && static_cast<std::size_t>(first.transpIndex) < palette.size();
    if (chosen_) background_ = palette[static_cast<std::size_t>(first.transpIndex)];
    // Each colour's lowest entry, the transparent one left out: a pixel of the background colour that
    // stays opaque takes another entry of that colour.
    for (std::size_t e = 0; e < palette.size(); ++e) {
      if (!chosen_ || e != static_cast<std::size_t>(first.transpIndex)) global_.Insert(PackRgb(palette[e]), static_cast<int>(e));
    }
    canvas_.Draw(animation_.frames.front());
  }

  // The frame the `number`th frame of the file (from 2) is written as.
  Frame Next(std::size_t number) {
    const Frame& source = animation_.frames[number - 1];
    canvas_.Draw(source);
    const Image rgb = Composed();
    const PixelMask mask = Background(rgb);
    Frame out = Written(rgb, mask, OpaqueBox(rgb, mask));
    out.delay = source.delay;
    out.disposal = FrameDisposal::kBackground;
    return out;
  }

 private:
  // The screen as the frames leave it, in the first frame's colours as the buttons changed them.
  Image Composed() const {
    Image rgb;
    rgb.width = first_.picture.width;
    rgb.height = first_.picture.height;
    const std::span<const std::int32_t> cells = canvas_.Pixels();
    rgb.pixels.resize(3 * cells.size());
    for (std::size_t at = 0; at < cells.size(); ++at) {
      std::int32_t color = cells[at] == FrameCanvas::kClear ? clear_.At(at) : cells[at];
      if (!changes_.None()) color = changes_.Map(color);
      const Rgb split = UnpackRgb(color);
      rgb.pixels[3 * at] = split.red;
      rgb.pixels[3 * at + 1] = split.green;
      rgb.pixels[3 * at + 2] = split.blue;
    }
    return rgb;
  }

  // The pixels that become transparent; none without a chosen background.
  PixelMask Background(const Image& rgb) const {
    if (!chosen_) return {};
    if (first_.choices.IsExact()) {
      const std::int32_t background = PackRgb(background_);
      PixelMask mask(rgb.pixels.size() / 3, 0);
      for (std::size_t at = 0; at < mask.size(); ++at) mask[at] = PackedAt(rgb, at) == background ? 1 : 0;
      return mask;
    }
    return first_.pressed ? TransparentPixelsFrom(rgb, background_, first_.mask, first_.choices)
                          : TransparentPixelsOfColor(rgb, background_, first_.choices);
  }

  // The box of the composed frame as a frame of indices: on the global table when it holds every opaque
  // pixel's colour, else on a table of its own.
  Frame Written(const Image& rgb, const PixelMask& mask, Box box) const {
    Frame out{.left = box.left, .top = box.top, .width = box.width, .height = box.height};
    out.transparentIndex = chosen_ ? first_.transpIndex : kNoTransparentIndex;
    out.pixels.resize(static_cast<std::size_t>(box.width) * static_cast<std::size_t>(box.height));
    std::size_t i = 0;
    bool onGlobal = true;
    ForEachInBox(rgb, box, [&](std::size_t at) {
      const int index = IsMasked(mask, at) ? first_.transpIndex : global_.Find(PackedAt(rgb, at));
      onGlobal = onGlobal && index >= 0;
      out.pixels[i++] = static_cast<std::uint8_t>(std::max(index, 0));
    });
    if (!onGlobal) WithOwnTable(rgb, mask, box, out);
    return out;
  }

  // A table of the box's opaque colours, exact when they are at most 256, reduced to 256 otherwise, and
  // with a background the transparent entry: after them, or on an entry that is spare or freed.
  void WithOwnTable(const Image& rgb, const PixelMask& mask, Box box, Frame& out) const {
    Image opaque;
    opaque.width = box.width;
    opaque.height = box.height;
    opaque.pixels.reserve(3 * out.pixels.size());
    std::int32_t fill = -1;  // what a transparent pixel counts as among the colours: an opaque one's
    ForEachInBox(rgb, box, [&](std::size_t at) {
      if (!IsMasked(mask, at)) fill = PackedAt(rgb, at);
    });
    ForEachInBox(rgb, box, [&](std::size_t at) {
      const Rgb color = UnpackRgb(IsMasked(mask, at) ? fill : PackedAt(rgb, at));
      opaque.pixels.insert(opaque.pixels.end(), {color.red, color.green, color.blue});
    });
    Image reduced = ReduceToPalette(opaque, static_cast<int>(kFullPalette), false);
    // The entries past the used ones are black and unused: the table holds the used ones alone.
    reduced.palette.resize(std::size_t{*std::max_element(reduced.pixels.begin(), reduced.pixels.end())} + 1);
    if (chosen_) {
      out.transparentIndex = TransparentEntry(reduced);
      std::size_t i = 0;
      ForEachInBox(rgb, box, [&](std::size_t at) {
        if (IsMasked(mask, at)) reduced.pixels[i] = static_cast<std::uint8_t>(out.transparentIndex);
        ++i;
      });
    }
    out.palette = std::move(reduced.palette);
    out.pixels = std::move(reduced.pixels);
  }

  // An entry of the frame's table for its transparent pixels, of the background colour: a new one after
  // the others while the table has room, else one that no pixel uses, else one that repeats a colour
  // (its pixels moved to the other), else one freed by merging the two nearest colours.
  std::int32_t TransparentEntry(Image& picture) const {
    std::size_t entry = picture.palette.size();
    if (entry < kFullPalette) {
      picture.palette.push_back(background_);
      return static_cast<std::int32_t>(entry);
    }
    std::vector<std::size_t> uses(kFullPalette, 0);
    for (std::uint8_t index : picture.pixels) ++uses[index];
    ColorIndex first;
    for (std::size_t e = 0; e < kFullPalette && entry == kFullPalette; ++e) {
      const int earlier = first.Find(PackRgb(picture.palette[e]));
      if (uses[e] == 0 || earlier >= 0) {
        entry = e;
        for (std::uint8_t& index : picture.pixels) {
          if (index == e) index = static_cast<std::uint8_t>(earlier);
        }
      }
      first.Insert(PackRgb(picture.palette[e]), static_cast<int>(e));
    }
    if (entry == kFullPalette) entry = static_cast<std::size_t>(FreeOneEntry(picture)->freed);
    picture.palette[entry] = background_;
    return static_cast<std::int32_t>(entry);
  }

  static bool IsMasked(const PixelMask& mask, std::size_t at) { return !mask.empty() && mask[at] != 0; }

  template <typename Visit>
  static void ForEachInBox(const Image& rgb, Box box, Visit visit) {
    for (std::int32_t y = box.top; y < box.top + box.height; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(rgb.width);
      for (std::int32_t x = box.left; x < box.left + box.width; ++x) visit(row + static_cast<std::size_t>(x));
    }
  }

  const FirstFrameSaved& first_;
  const Animation& animation_;
  FrameCanvas canvas_;
  ClearColor clear_;
  ColorChanges changes_;
  ColorIndex global_;
  bool chosen_ = false;
  Rgb background_;
};

// The first frame written whole, on the global table.
Frame FirstFrame(const FirstFrameSaved& first, const Frame& source) {
  const Image& picture = first.picture;
  Frame out{.left = 0, .top = 0, .width = picture.width, .height = picture.height};
  out.pixels = picture.pixels;
  const bool chosen = first.transpIndex >= 0 && static_cast<std::size_t>(first.transpIndex) < picture.palette.size();
  out.transparentIndex = chosen ? first.transpIndex : kNoTransparentIndex;
  out.delay = source.delay;
  out.disposal = FrameDisposal::kBackground;
  return out;
}

}  // namespace

void WriteAnimatedGif(const std::string& path, const FirstFrameSaved& first, const OpenedAnimation& opened,
                      const GifPatchInput& input, std::uint8_t& sourcePacked, ExistingTarget existing) {
  const std::vector<Frame>& frames = opened.animation.frames;
  if (frames.empty() || !first.picture.IsPaletted() || first.picture.palette.size() > kFullPalette) {
    Raise(kErrInvalidCall, "cannot save " + path + " as an animation: no frames, or a first frame without its palette");
  }
  Image screen;
  screen.width = first.picture.width;
  screen.height = first.picture.height;
  screen.palette = first.picture.palette;
  screen.animation.loops = opened.animation.loops;
  std::uint8_t patchedPacked = sourcePacked;
  try {
    WriteFileAtomically(
        path,
        [&](ByteFile& file) {
          std::vector<std::uint8_t> bytes = AnimatedGifStart(screen);
          const ScreenFields fields = PatchedScreenFields(input, patchedPacked);
          std::copy(fields.begin(), fields.end(), bytes.begin() + static_cast<std::ptrdiff_t>(kScreenWidthOffset));
          std::uint64_t at = 0;
          auto flush = [&] {
            file.WriteAt(at, bytes);
            at += bytes.size();
            bytes.clear();
          };
          AppendAnimatedGifFrame(FirstFrame(first, frames.front()), screen.palette, 1, bytes);
          flush();
          LaterFrames later(first, opened);
          for (std::size_t number = 2; number <= frames.size(); ++number) {
            AppendAnimatedGifFrame(later.Next(number), screen.palette, number, bytes);
            flush();
          }
          bytes.push_back(kGifTrailer);
          flush();
        },
        existing);
  } catch (const std::bad_alloc&) {
    Raise(kErrOutOfMemory, "cannot save " + path + ": the frames of a " + std::to_string(screen.width) + " x " +
                               std::to_string(screen.height) + " animation");
  }
  sourcePacked = patchedPacked;
}

}  // namespace vitrello
