// SPDX-License-Identifier: GPL-3.0-or-later
// Colour reduction: exact palettes for images of few colours; for the others libimagequant's palette
// from a sample, refined on the picture by palette_remap.
#include "reduction/color_reduction.h"

#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/runtime_error.h"
#include "reduction/palette_remap.h"
#include "reduction/reduction_threads.h"

namespace vitrello {
namespace {

constexpr std::size_t kMaxPalette = 256;

std::size_t PixelCount(const Image& image) {
  return static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
}

void CheckReducible(const Image& image, int colors) {
  if (colors < 1 || colors > static_cast<int>(kMaxPalette)) {
    Raise(kErrInvalidCall, "Colour reduction: " + std::to_string(colors) + " colours is outside 1-256");
  }
  if (image.width <= 0 || image.height <= 0 ||
      static_cast<std::int64_t>(image.width) > kMaxImagePixels / image.height) {
    Raise(kErrInvalidCall, "Colour reduction: no image, or an image of " + std::to_string(image.width) + " x " +
                               std::to_string(image.height) + " pixels");
  }
  std::size_t expected = PixelCount(image) * (image.IsPaletted() ? 1 : 3);
  if (image.palette.size() > kMaxPalette || image.pixels.size() != expected) {
    Raise(kErrInvalidCall, "Colour reduction: the image's " + std::to_string(image.pixels.size()) +
                               " pixel bytes or " + std::to_string(image.palette.size()) +
                               " palette entries don't match its size");
  }
}

// The palette padded with black to `colors` entries.
std::vector<Rgb> Padded(std::vector<Rgb> palette, int colors) {
  palette.resize(static_cast<std::size_t>(colors), Rgb{});
  return palette;
}

// A paletted image's colour for each of the 256 possible indices: indices past the palette are black.
std::array<Rgb, kMaxPalette> FullPalette(const Image& image) {
  std::array<Rgb, kMaxPalette> full{};
  std::copy(image.palette.begin(), image.palette.end(), full.begin());
  return full;
}

// Distinct colours of a true-colour image, at most `limit` of them, with a lookup from colour to index.
class ColorTable {
 public:
  explicit ColorTable(std::size_t limit) : limit_(limit) {}

  // Adds color unless it is known; false when it would be colour number limit + 1.
  bool Add(std::uint32_t color) {
    std::size_t slot = Slot(color);
    if (keys_[slot] == color + 1) return true;
    if (colors_.size() == limit_) return false;
    keys_[slot] = color + 1;
    values_[slot] = static_cast<std::uint8_t>(colors_.size());
    colors_.push_back(Rgb{static_cast<std::uint8_t>(color >> 16), static_cast<std::uint8_t>(color >> 8),
                          static_cast<std::uint8_t>(color)});
    return true;
  }
  // The index of a colour that was added.
  std::uint8_t IndexOf(std::uint32_t color) const { return values_[Slot(color)]; }
  const std::vector<Rgb>& Colors() const { return colors_; }

 private:
  static constexpr std::size_t kSlots = 1024;  // a power of two, at least four times kMaxPalette

  // The slot that holds color, or the empty slot where it would go (linear probing).
  std::size_t Slot(std::uint32_t color) const {
    std::size_t slot = (color * 2654435761u) >> 22;  // the top 10 bits: 0..kSlots-1
    while (keys_[slot] != 0 && keys_[slot] != color + 1) slot = (slot + 1) & (kSlots - 1);
    return slot;
  }

  std::size_t limit_;
  std::array<std::uint32_t, kSlots> keys_{};  // colour + 1; 0 marks an empty slot
  std::array<std::uint8_t, kSlots> values_{};
  std::vector<Rgb> colors_;
};

std::uint32_t RgbAt(const std::uint8_t* pixel) {
  return (std::uint32_t{pixel[0]} << 16) | (std::uint32_t{pixel[1]} << 8) | pixel[2];
}

// A true-colour image of at most `colors` distinct colours as a paletted image with exactly those,
// in order of first appearance; nothing when it has more.
std::optional<Image> ExactTrueColor(const Image& image, int colors) {
  auto table = std::make_unique<ColorTable>(static_cast<std::size_t>(colors));
  const std::uint8_t* rgb = image.pixels.data();
  const std::size_t count = PixelCount(image);
  std::uint32_t last = RgbAt(rgb);
  if (!table->Add(last)) return std::nullopt;
  for (std::size_t i = 1; i < count; ++i) {
    std::uint32_t color = RgbAt(rgb + 3 * i);
    if (color == last) continue;
    if (!table->Add(color)) return std::nullopt;
    last = color;
  }
  Image result;
  result.width = image.width;
  result.height = image.height;
  result.pixels.resize(count);
  last = RgbAt(rgb);
  std::uint8_t lastIndex = table->IndexOf(last);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t color = RgbAt(rgb + 3 * i);
    if (color != last) last = color, lastIndex = table->IndexOf(color);
    result.pixels[i] = lastIndex;
  }
  result.palette = Padded(table->Colors(), colors);
  return result;
}

// A paletted image whose used entries hold at most `colors` distinct colours, with those colours in
// palette order; nothing when they are more.
std::optional<Image> ExactPaletted(const Image& image, int colors) {
  std::array<bool, kMaxPalette> used{};
  for (std::uint8_t index : image.pixels) used[index] = true;
  const std::array<Rgb, kMaxPalette> full = FullPalette(image);
  std::vector<Rgb> distinct;
  std::array<std::uint8_t, kMaxPalette> remap{};
  for (std::size_t index = 0; index < kMaxPalette; ++index) {
    if (!used[index]) continue;
    auto known = std::find(distinct.begin(), distinct.end(), full[index]);
    if (known == distinct.end()) {
      if (distinct.size() == static_cast<std::size_t>(colors)) return std::nullopt;
      known = distinct.insert(distinct.end(), full[index]);
    }
    remap[index] = static_cast<std::uint8_t>(known - distinct.begin());
  }
  Image result;
  result.width = image.width;
  result.height = image.height;
  result.pixels.resize(image.pixels.size());
  std::transform(image.pixels.begin(), image.pixels.end(), result.pixels.begin(),
                 [&](std::uint8_t index) { return remap[index]; });
  result.palette = Padded(std::move(distinct), colors);
  return result;
}

// One colour for the whole image: the mean of its pixels.
Image SingleColor(const Image& image) {
  std::array<std::uint64_t, 3> sums{};
  const std::size_t count = PixelCount(image);
  const std::array<Rgb, kMaxPalette> full = FullPalette(image);
  for (std::size_t i = 0; i < count; ++i) {
    Rgb color = image.IsPaletted() ? full[image.pixels[i]] : Rgb{image.pixels[3 * i], image.pixels[3 * i + 1],
                                                                  image.pixels[3 * i + 2]};
    sums[0] += color.red, sums[1] += color.green, sums[2] += color.blue;
  }
  auto mean = [&](std::uint64_t sum) { return static_cast<std::uint8_t>((sum + count / 2) / count); };
  Image result;
  result.width = image.width;
  result.height = image.height;
  result.palette = {Rgb{mean(sums[0]), mean(sums[1]), mean(sums[2])}};
  result.pixels.assign(count, 0);
  return result;
}

struct LiqDeleter {
  void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
  void operator()(liq_image* image) const { liq_image_destroy(image); }
  void operator()(liq_result* result) const { liq_result_destroy(result); }
};
using LiqAttr = std::unique_ptr<liq_attr, LiqDeleter>;
using LiqImage = std::unique_ptr<liq_image, LiqDeleter>;
using LiqResult = std::unique_ptr<liq_result, LiqDeleter>;

// What the row callback reads: the source pixels and, for a paletted image, its padded palette.
struct RowSource {
  const Image* image = nullptr;
  std::array<liq_color, kMaxPalette> palette{};
};

// Hands libimagequant one row of the image as opaque RGBA. It may call this for any row, several times,
// from several threads at once; it only reads the source.
void ReadRgbaRow(liq_color rowOut[], int row, int width, void* userInfo) {
  const RowSource& source = *static_cast<const RowSource*>(userInfo);
  const std::size_t start = static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
  if (source.image->IsPaletted()) {
    const std::uint8_t* indices = source.image->pixels.data() + start;
    for (int x = 0; x < width; ++x) rowOut[x] = source.palette[indices[x]];
    return;
  }
  const std::uint8_t* rgb = source.image->pixels.data() + 3 * start;
  for (int x = 0; x < width; ++x, rgb += 3) rowOut[x] = liq_color{rgb[0], rgb[1], rgb[2], 255};
}

// The sample of an image of the same kind: pixel (x, y) comes from block (x, y) of step x step pixels,
// shifted inside the block by y along the rows and by x down the columns, so that a line one pixel wide
// on any row or column still shows in the sample.
Image SampleOf(const Image& image, int step, int threads) {
  Image sample;
  sample.width = image.width / step;
  sample.height = image.height / step;
  sample.palette = image.palette;
  const std::size_t bytes = image.IsPaletted() ? 1 : 3;
  const std::size_t s = static_cast<std::size_t>(step);
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * bytes;
  const std::size_t width = static_cast<std::size_t>(sample.width);
  const std::size_t rows = static_cast<std::size_t>(sample.height);
  sample.pixels.resize(PixelCount(sample) * bytes);
  const std::size_t parts = std::clamp<std::size_t>(static_cast<std::size_t>(threads), 1, rows);
  OnThreads(parts, [&](std::size_t k) {
    std::uint8_t* out = sample.pixels.data() + rows * k / parts * width * bytes;
    for (std::size_t y = rows * k / parts; y < rows * (k + 1) / parts; ++y) {
      // Pixel x of this row lies on row s y + x % s of the image, at column s x + y % s.
      const std::uint8_t* const block = image.pixels.data() + s * y * rowBytes + (y % s) * bytes;
      std::size_t shift = 0;
      for (std::size_t x = 0; x < width; ++x, out += bytes) {
        const std::uint8_t* from = block + shift * rowBytes + s * x * bytes;
        for (std::size_t b = 0; b < bytes; ++b) out[b] = from[b];
        if (++shift == s) shift = 0;
      }
    }
  });
  return sample;
}

// The palette comes from a sample of the image: every pixel of an image up to kWholeImagePixels, a
// quarter of the pixels of a larger one, and at most kLargestSample; neither the palette nor the
// refining passes gain from more pixels (measured on photographs of 12 megapixels: 1.3 million do as
// well as 3). The palette is refined on the sample, and once more on the whole image as the image is
// remapped. libimagequant's first palette, which the passes then move, comes from a sample of the sample
// of at most kQuantizerPixels: its time and memory (about 20 bytes a pixel) grow with what it takes, and
// the refined palette is as close with 20 000 pixels as with 1.3 million (bench/color_quality.sh).
constexpr std::size_t kWholeImagePixels = 1'000'000;
constexpr std::size_t kLargestSample = 1'400'000;
constexpr std::size_t kQuantizerPixels = 100'000;

// The least step between the pixels of a sample along the rows and the columns that leaves at most
// `most` pixels, and at least `least`; 1 (the image itself) for an image narrower or lower than it.
int StepFor(const Image& image, std::size_t most, std::size_t least = 1) {
  const std::size_t count = PixelCount(image);
  std::size_t step = least;
  while (count / (step * step) > most) ++step;
  const auto sampleStep = static_cast<int>(step);
  return sampleStep <= image.width && sampleStep <= image.height ? sampleStep : 1;
}

// The step of the sample the palette comes from.
int SampleStep(const Image& image) {
  return StepFor(image, kLargestSample, PixelCount(image) > kWholeImagePixels ? 2 : 1);
}

[[noreturn]] void RaiseQuantizerError(liq_error error, const char* step) {
  if (error == LIQ_OUT_OF_MEMORY) {
    Raise(kErrOutOfMemory, std::string("colour reduction: ") + step);
  }
  Raise(kErrInvalidCall, std::string("colour reduction failed: ") + step + " (libimagequant error " +
                             std::to_string(static_cast<int>(error)) + ")");
}

// libimagequant's memory, through operator new: where the program keeps its large blocks for reuse (as
// the batch command does), it keeps libimagequant's too.
void* QuantizerAllocate(std::size_t size) { return ::operator new(size, std::nothrow); }
void QuantizerFree(void* block) { ::operator delete(block); }

// libimagequant's palette of 2-256 colours for the image.
std::vector<Rgb> QuantizerPalette(const Image& image, int colors, const QuantizerSettings& settings) {
  UseOneQuantizerThreadHere();
  LiqAttr attr(liq_attr_create_with_allocator(QuantizerAllocate, QuantizerFree));
  if (!attr) RaiseQuantizerError(LIQ_OUT_OF_MEMORY, "settings");
  if (liq_error error = liq_set_max_colors(attr.get(), colors); error != LIQ_OK) {
    RaiseQuantizerError(error, "number of colours");
  }
  if (liq_error error = liq_set_speed(attr.get(), settings.speed); error != LIQ_OK) {
    RaiseQuantizerError(error, "speed");
  }
  auto source = std::make_unique<RowSource>();
  source->image = &image;
  for (std::size_t i = 0; i < image.palette.size(); ++i) {
    const Rgb& color = image.palette[i];
    source->palette[i] = liq_color{color.red, color.green, color.blue, 255};
  }
  for (std::size_t i = image.palette.size(); i < kMaxPalette; ++i) source->palette[i] = liq_color{0, 0, 0, 255};
  LiqImage input(liq_image_create_custom(attr.get(), ReadRgbaRow, source.get(), image.width, image.height, 0));
  if (!input) RaiseQuantizerError(LIQ_OUT_OF_MEMORY, "image");
  liq_result* rawResult = nullptr;
  if (liq_error error = liq_image_quantize(input.get(), attr.get(), &rawResult); error != LIQ_OK) {
    RaiseQuantizerError(error, "palette");
  }
  LiqResult result(rawResult);
  const liq_palette* palette = liq_get_palette(result.get());
  if (!palette || palette->count == 0 || palette->count > static_cast<unsigned>(colors)) {
    RaiseQuantizerError(LIQ_UNSUPPORTED, "palette size");
  }
  std::vector<Rgb> entries;
  for (unsigned i = 0; i < palette->count; ++i) {
    entries.push_back(Rgb{palette->entries[i].r, palette->entries[i].g, palette->entries[i].b});
  }
  return entries;
}

// libimagequant's palette of the sample refined by the binned passes over it: libimagequant on one thread
// while another counts the bins, where the reduction has threads to spare.
std::vector<Rgb> BinnedPalette(const Image& sample, int colors, const QuantizerSettings& settings, int threads) {
  std::vector<Rgb> palette;
  ColorBins bins;
  auto part = [&](std::size_t k) {
    if (k == 0) {
      const int step = StepFor(sample, kQuantizerPixels);
      palette = QuantizerPalette(step > 1 ? SampleOf(sample, step, 1) : sample, colors, settings);
    } else {
      bins = BinnedColors(sample);
    }
  };
  if (threads > 1) {
    OnThreads(2, part);
  } else {
    part(0);
    part(1);
  }
  return RefineOnBins(bins, std::move(palette), settings.binnedPasses, threads);
}

// The palette from BinnedPalette refined on the sample's pixels, then once more on the whole image as the
// image is remapped to it.
Image Quantized(const Image& image, int colors, bool dither, const QuantizerSettings& settings) {
  const int threads = ReductionThreads();
  const int step = SampleStep(image);
  Image reduced;
  reduced.width = image.width;
  reduced.height = image.height;
  try {
    std::optional<Image> sampled;
    if (step > 1) sampled = SampleOf(image, step, threads);
    const Image& sample = sampled ? *sampled : image;
    std::vector<Rgb> palette = BinnedPalette(sample, colors, settings, threads);
    int wholePasses = settings.refiningPasses;
    if (sampled) {
      if (settings.refiningPasses > 1) {
        palette = RefineOnPixels(sample, std::move(palette), settings.refiningPasses - 1, threads);
      }
      sampled.reset();
      wholePasses = 1;
    }
    RemappedPixels remapped = RemapToMeans(image, std::move(palette), wholePasses, threads);
    reduced.palette = std::move(remapped.palette);
    reduced.pixels = dither ? RemapDithered(image, reduced.palette) : std::move(remapped.indices);
  } catch (const std::bad_alloc&) {
    Raise(kErrOutOfMemory, "colour reduction: remapping");
  } catch (const std::system_error&) {
    Raise(kErrOutOfMemory, "colour reduction: no thread for the remapping");
  }
  reduced.palette = Padded(std::move(reduced.palette), colors);
  return reduced;
}

}  // namespace

Image ReduceToPalette(const Image& image, int colors, bool dither, const QuantizerSettings& settings) {
  CheckReducible(image, colors);
  std::optional<Image> exact;
  if (image.IsPaletted()) {
    std::uint8_t highest = *std::max_element(image.pixels.begin(), image.pixels.end());
    if (image.palette.size() <= static_cast<std::size_t>(colors) && highest < colors) {
      Image result = image;
      result.palette = Padded(std::move(result.palette), colors);
      return result;
    }
    exact = ExactPaletted(image, colors);
  } else {
    exact = ExactTrueColor(image, colors);
  }
  if (exact) return std::move(*exact);
  if (colors == 1) return SingleColor(image);
  return Quantized(image, colors, dither, settings);
}

}  // namespace vitrello
