// SPDX-License-Identifier: GPL-3.0-or-later
// PNG files written through libpng into memory: an 8-bit palette file, with a tRNS chunk for one
// transparent index, or a 32-bit RGBA file. As in the reader, libpng's errors jump back to the phase
// that called it, which holds no object with a destructor.
#include "codecs/png_codec.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>
#include <string_view>

#include "base/runtime_error.h"
#include "codecs/png_errors.h"

namespace vitrello {
namespace {

using namespace png;

// The bytes written so far; `full` when a write found no memory.
struct MemoryTarget {
  std::vector<std::uint8_t>* bytes;
  bool full;
};

void WriteToMemory(png_structp png, png_bytep from, std::size_t count) {
  auto* target = static_cast<MemoryTarget*>(png_get_io_ptr(png));
  try {  // no exception may cross libpng
    target->bytes->insert(target->bytes->end(), from, from + count);
  } catch (const std::exception&) {
    target->full = true;
    png_error(png, "Out of memory");
  }
}

void FlushMemory(png_structp) {}

struct Writer {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Writer() { png_destroy_write_struct(&png, &info); }
};

// How the rows are filtered and deflated. libpng's defaults (no filter for a palette file, level 6)
// serve the palette PNG. The RGBA PNG of smooth edges holds the picture's few hundred colours, each
// repeated as it stands: every row filtered by the row above it (Up) and deflated at level 4 with the
// plain strategy, it comes out no larger than with libpng's adaptive filters at level 6 (a 12-megapixel
// photograph's 7 % smaller, a logo's the same) in a third of the time; no filter at all leaves a logo's
// flat areas 17 % larger, a faster level a photograph's 15 % larger.
struct Compression {
  int filters;  // PNG_FILTER_* bits
  int level;
  int strategy;
};
constexpr Compression kPaletteCompression{PNG_FILTER_NONE, 6, Z_DEFAULT_STRATEGY};
constexpr Compression kRgbaCompression{PNG_FILTER_UP, 4, Z_DEFAULT_STRATEGY};

// What the write phase puts in the file.
struct WriteLayout {
  png_uint_32 width;
  png_uint_32 height;
  int colorType;
  const png_color* palette;  // kPalette only
  int paletteEntries;
  const png_byte* alpha;  // tRNS entries, none when alphaEntries is 0
  int alphaEntries;
  Compression compression;
};

// Fills a row of the file from picture row y.
using RowFiller = void (*)(const void* context, png_uint_32 y, png_bytep row);

bool CreateWriter(Writer* writer, ErrorJump* errors, MemoryTarget* target) {
  if (setjmp(errors->jump)) return false;
  writer->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, errors, JumpWithLibpngMessage, DropWarning);
  writer->info = writer->png != nullptr ? png_create_info_struct(writer->png) : nullptr;
  if (writer->info == nullptr) return false;
  png_set_write_fn(writer->png, target, WriteToMemory, FlushMemory);
  return true;
}

// Writes the whole file, row by row through `row`, which `fill` fills.
bool WriteFile(Writer* writer, ErrorJump* errors, const WriteLayout* layout, RowFiller fill, const void* context,
               png_bytep row) {
  if (setjmp(errors->jump)) return false;
  png_structp png = writer->png;
  png_infop info = writer->info;
  png_set_IHDR(png, info, layout->width, layout->height, 8, layout->colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, layout->compression.filters);
  png_set_compression_level(png, layout->compression.level);
  png_set_compression_strategy(png, layout->compression.strategy);
  if (layout->colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, layout->palette, layout->paletteEntries);
  if (layout->alphaEntries > 0) png_set_tRNS(png, info, layout->alpha, layout->alphaEntries, nullptr);
  png_write_info(png, info);
  for (png_uint_32 y = 0; y < layout->height; ++y) {
    fill(context, y, row);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

std::vector<std::uint8_t> Write(const WriteLayout& layout, std::size_t rowBytes, RowFiller fill, const void* context) {
  std::vector<std::uint8_t> bytes;
  MemoryTarget target{&bytes, false};
  ErrorJump errors;
  errors.message[0] = '\0';
  std::vector<png_byte> row(rowBytes);
  Writer writer;
  if (!CreateWriter(&writer, &errors, &target) || !WriteFile(&writer, &errors, &layout, fill, context, row.data())) {
    if (target.full) Raise(kErrOutOfMemory);
    Raise(kErrInvalidCall,
          std::string("PNG: ") + (errors.message[0] ? errors.message : "libpng cannot write the image"));
  }
  return bytes;
}

[[noreturn]] void RaiseUnwritable(const Image& image, std::string_view why) {
  Raise(kErrInvalidCall, "PNG: cannot write a " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                             " image of " + std::to_string(image.pixels.size()) + " bytes with " +
                             std::to_string(image.palette.size()) + " palette entries: " + std::string(why));
}

void CheckPixelCount(const Image& image) {
  CheckEncodableSize(image.width, image.height, kFormat);
  std::size_t channels = image.IsPaletted() ? 1 : 3;
  if (image.palette.size() > kPaletteSize ||
      image.pixels.size() != std::size_t(image.width) * std::size_t(image.height) * channels) {
    RaiseUnwritable(image, "the pixels do not match the size");
  }
}

struct PaletteRows {
  const Image* image;
};

void FillPaletteRow(const void* context, png_uint_32 y, png_bytep row) {
  const Image& image = *static_cast<const PaletteRows*>(context)->image;
  std::size_t width = static_cast<std::size_t>(image.width);
  std::memcpy(row, image.pixels.data() + y * width, width);
}

struct RgbaRows {
  const Image* image;
  const std::uint8_t* alpha;
};

void FillRgbaRow(const void* context, png_uint_32 y, png_bytep row) {
  const RgbaRows& rows = *static_cast<const RgbaRows*>(context);
  const Image& image = *rows.image;
  std::size_t width = static_cast<std::size_t>(image.width);
  for (std::size_t x = 0; x < width; ++x) {
    std::size_t at = y * width + x;
    Rgb color = image.IsPaletted() ? image.palette[image.pixels[at]]
                                   : Rgb{image.pixels[3 * at], image.pixels[3 * at + 1], image.pixels[3 * at + 2]};
    png_bytep out = row + 4 * x;
    out[0] = color.red;
    out[1] = color.green;
    out[2] = color.blue;
    out[3] = rows.alpha[at];
  }
}

}  // namespace

std::vector<std::uint8_t> EncodePalettePng(const Image& image, std::optional<std::uint8_t> transparentIndex) {
  if (!image.IsPaletted()) RaiseUnwritable(image, "only a paletted image makes a palette PNG");
  CheckPixelCount(image);
  auto entries = static_cast<int>(image.palette.size());
  if (std::any_of(image.pixels.begin(), image.pixels.end(), [&](std::uint8_t index) { return index >= entries; })) {
    RaiseUnwritable(image, "a pixel index lies past the palette");
  }
  if (transparentIndex && *transparentIndex >= entries) {
    RaiseUnwritable(image, "the transparent index " + std::to_string(*transparentIndex) + " lies past the palette");
  }
  png_color palette[kPaletteSize];
  for (int i = 0; i < entries; ++i) {
    const Rgb& color = image.palette[static_cast<std::size_t>(i)];
    palette[i] = png_color{color.red, color.green, color.blue};
  }
  // tRNS lists the entries up to the transparent one: it at 0, those before it opaque.
  png_byte alpha[kPaletteSize];
  int alphaEntries = transparentIndex ? *transparentIndex + 1 : 0;
  std::fill_n(alpha, alphaEntries, png_byte{255});
  if (transparentIndex) alpha[*transparentIndex] = 0;
  WriteLayout layout{static_cast<png_uint_32>(image.width),
                     static_cast<png_uint_32>(image.height),
                     PNG_COLOR_TYPE_PALETTE,
                     palette,
                     entries,
                     alpha,
                     alphaEntries,
                     kPaletteCompression};
  PaletteRows rows{&image};
  return Write(layout, static_cast<std::size_t>(image.width), FillPaletteRow, &rows);
}

std::vector<std::uint8_t> EncodeRgbaPng(const Image& image, std::span<const std::uint8_t> alpha) {
  CheckPixelCount(image);
  if (alpha.size() != std::size_t(image.width) * std::size_t(image.height)) {
    RaiseUnwritable(image, std::to_string(alpha.size()) + " alpha values for " +
                               std::to_string(std::size_t(image.width) * std::size_t(image.height)) + " pixels");
  }
  if (image.IsPaletted() && std::any_of(image.pixels.begin(), image.pixels.end(),
                                        [&](std::uint8_t index) { return index >= image.palette.size(); })) {
    RaiseUnwritable(image, "a pixel index lies past the palette");
  }
  WriteLayout layout{static_cast<png_uint_32>(image.width),
                     static_cast<png_uint_32>(image.height),
                     PNG_COLOR_TYPE_RGB_ALPHA,
                     nullptr,
                     0,
                     nullptr,
                     0,
                     kRgbaCompression};
  RgbaRows rows{&image, alpha.data()};
  return Write(layout, 4 * static_cast<std::size_t>(image.width), FillRgbaRow, &rows);
}

}  // namespace vitrello
