// SPDX-License-Identifier: GPL-3.0-or-later
// PNG files through libpng, read from and written to memory.
//
// libpng reports errors by calling the error function, which here jumps back with longjmp to the phase
// that called it. The phases (the functions that call setjmp) hold no object with a destructor and call
// nothing that throws, so that no C++ destructor or exception ever meets a libpng frame; the C++ side
// allocates before a phase and raises once it has returned.
//
// Reading is strict where a picture could come out wrong: a CRC error in any chunk, a stream cut short
// anywhere before IEND and a pixel index past the palette all refuse the file. Only IHDR, PLTE, tRNS,
// IDAT and IEND are read; every other chunk (text, colour profiles, gamma) is skipped unread, so that
// no compressed text or profile is ever inflated.
#include "codecs/png_codec.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "base/byte_file.h"
#include "base/runtime_error.h"
#include "codecs/alpha_flattening.h"

namespace vitrello {
namespace {

constexpr std::string_view kFormat = "PNG";

// The file's layout up to the picture size: the 8-byte signature, then the IHDR chunk (length u32,
// type "IHDR", width u32 and height u32, big-endian).
constexpr std::size_t kSignatureLength = 8;
constexpr std::size_t kFirstChunkTypeOffset = 12;
constexpr std::size_t kWidthOffset = 16;
constexpr std::size_t kHeightOffset = 20;

// The largest ancillary chunk libpng may hold in memory, and how many it may keep.
constexpr png_alloc_size_t kLargestChunk = 8 << 20;
constexpr png_uint_32 kMostKeptChunks = 128;

constexpr int kPaletteSize = 256;

// The error function's target: where it jumps and the text of the error that stopped the phase.
struct ErrorJump {
  std::jmp_buf jump;
  char message[256];
};

ErrorJump* ErrorsOf(png_structp png) { return static_cast<ErrorJump*>(png_get_error_ptr(png)); }

[[noreturn]] void JumpWithLibpngMessage(png_structp png, png_const_charp message) {
  ErrorJump* errors = ErrorsOf(png);
  std::snprintf(errors->message, sizeof errors->message, "%s", message);
  std::longjmp(errors->jump, 1);
}

void DropWarning(png_structp, png_const_charp) {}

// The bytes being decoded and how far libpng has read them.
struct MemorySource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
};

void ReadFromMemory(png_structp png, png_bytep into, std::size_t count) {
  auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
  if (count > source->size - source->at) png_error(png, "the file ends before its data does");
  std::memcpy(into, source->data + source->at, count);
  source->at += count;
}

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

struct Reader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Reader() { png_destroy_read_struct(&png, &info, nullptr); }
};

struct Writer {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Writer() { png_destroy_write_struct(&png, &info); }
};

// --- Reading. ---

// What the picture becomes, and the transforms that give its rows.
enum class Road {
  kPalette,  // one index per byte
  kGrey,     // one level per byte, of 2^bits levels
  kRgb,      // red, green, blue bytes
  kRgba,     // red, green, blue, alpha bytes
};

// What the header phase learns of the file, in plain data.
struct Layout {
  png_uint_32 width;
  png_uint_32 height;
  int bitDepth;
  Road road;
  std::size_t rowBytes;  // after the transforms
  int paletteEntries;    // kPalette: PLTE's entries
  png_color palette[kPaletteSize];
  int alphaEntries;  // kPalette: tRNS's entries, the others opaque
  png_byte alpha[kPaletteSize];
};

std::size_t BytesPerPixel(Road road) {
  switch (road) {
    case Road::kPalette:
    case Road::kGrey:
      return 1;
    case Road::kRgb:
      return 3;
    case Road::kRgba:
      return 4;
  }
  return 0;
}

// --- Phases: each returns false when libpng stopped with an error (the text is in the ErrorJump). ---

bool CreateReader(Reader* reader, ErrorJump* errors, MemorySource* source) {
  if (setjmp(errors->jump)) return false;
  reader->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, errors, JumpWithLibpngMessage, DropWarning);
  if (reader->png == nullptr) return false;
  reader->info = png_create_info_struct(reader->png);
  if (reader->info == nullptr) return false;
  png_set_read_fn(reader->png, source, ReadFromMemory);
  png_set_user_limits(reader->png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(reader->png, kLargestChunk);
  png_set_chunk_cache_max(reader->png, kMostKeptChunks);
  png_set_crc_action(reader->png, PNG_CRC_DEFAULT, PNG_CRC_ERROR_QUIT);
  png_set_keep_unknown_chunks(reader->png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  return true;
}

// Reads the chunks before the image data, chooses the road and sets its transforms.
bool ReadHeader(Reader* reader, ErrorJump* errors, Layout* layout) {
  if (setjmp(errors->jump)) return false;
  png_structp png = reader->png;
  png_infop info = reader->info;
  png_read_info(png, info);
  int colorType = 0;
  int interlace = 0;
  png_get_IHDR(png, info, &layout->width, &layout->height, &layout->bitDepth, &colorType, &interlace, nullptr, nullptr);
  bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  layout->paletteEntries = 0;
  layout->alphaEntries = 0;
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    layout->road = Road::kPalette;
    png_colorp palette = nullptr;
    if (png_get_PLTE(png, info, &palette, &layout->paletteEntries) == 0) png_error(png, "no PLTE chunk");
    std::memcpy(layout->palette, palette, sizeof(png_color) * static_cast<std::size_t>(layout->paletteEntries));
    png_bytep alpha = nullptr;
    if (hasTrns && png_get_tRNS(png, info, &alpha, &layout->alphaEntries, nullptr) != 0 && alpha != nullptr) {
      layout->alphaEntries = std::min(layout->alphaEntries, layout->paletteEntries);
      std::memcpy(layout->alpha, alpha, static_cast<std::size_t>(layout->alphaEntries));
    } else {
      layout->alphaEntries = 0;
    }
    png_set_packing(png);
  } else if (colorType == PNG_COLOR_TYPE_GRAY && !hasTrns) {
    layout->road = Road::kGrey;
    png_set_packing(png);
    png_set_scale_16(png);
  } else if (colorType == PNG_COLOR_TYPE_RGB && !hasTrns) {
    layout->road = Road::kRgb;
    png_set_scale_16(png);
  } else {
    // Grey or RGB with tRNS, grey with alpha, RGBA: all to 8-bit RGBA.
    layout->road = Road::kRgba;
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_scale_16(png);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  layout->rowBytes = png_get_rowbytes(png, info);
  return true;
}

bool ReadRows(Reader* reader, ErrorJump* errors, png_bytepp rows) {
  if (setjmp(errors->jump)) return false;
  png_read_image(reader->png, rows);
  png_read_end(reader->png, nullptr);
  return true;
}

// --- The C++ side. ---

[[noreturn]] void RaiseLibpngError(const ErrorJump& errors, std::string_view fallback) {
  std::string_view message = errors.message;
  if (message == "Out of memory") Raise(kErrOutOfMemory, "PNG: libpng found no memory");
  RaiseInvalidPicture(kFormat, message.empty() ? fallback : message);
}

std::uint32_t GetBe32(std::span<const std::uint8_t> file, std::size_t at) {
  return static_cast<std::uint32_t>(GetUint(file, at, 4, true));
}

// Refuses a size that does not open before libpng sees the file, so that the refusal names it.
void CheckDeclaredSize(std::span<const std::uint8_t> file) {
  if (file.size() < kHeightOffset + 4 || std::memcmp(&file[kFirstChunkTypeOffset], "IHDR", 4) != 0) return;
  CheckImageSize(GetBe32(file, kWidthOffset), GetBe32(file, kHeightOffset), kFormat);
}

std::vector<png_bytep> RowPointers(std::vector<std::uint8_t>& pixels, const Layout& layout) {
  std::vector<png_bytep> rows(layout.height);
  for (std::size_t y = 0; y < layout.height; ++y) rows[y] = pixels.data() + y * layout.rowBytes;
  return rows;
}

// A paletted picture's palette with tRNS applied: fully transparent entries that pixels use take the
// transparent colour, partly transparent ones are composited onto it.
std::vector<Rgb> FlattenedPalette(const Layout& layout, const std::vector<std::uint8_t>& indices) {
  std::vector<Rgb> palette(static_cast<std::size_t>(layout.paletteEntries));
  for (std::size_t i = 0; i < palette.size(); ++i) {
    palette[i] = Rgb{layout.palette[i].red, layout.palette[i].green, layout.palette[i].blue};
  }
  if (layout.alphaEntries == 0) return palette;
  std::vector<bool> used(palette.size());
  for (std::uint8_t index : indices) used[index] = true;
  std::vector<std::uint8_t> samples;  // the used entries as red, green, blue, alpha
  for (std::size_t i = 0; i < palette.size(); ++i) {
    if (!used[i]) continue;
    std::uint8_t alpha = static_cast<int>(i) < layout.alphaEntries ? layout.alpha[i] : 255;
    samples.insert(samples.end(), {palette[i].red, palette[i].green, palette[i].blue, alpha});
  }
  Rgb transparent = TransparentColor(samples);
  for (int i = 0; i < layout.alphaEntries; ++i) {
    palette[static_cast<std::size_t>(i)] =
        Composite(palette[static_cast<std::size_t>(i)], layout.alpha[i], transparent);
  }
  return palette;
}

void CheckIndices(const std::vector<std::uint8_t>& indices, int paletteEntries) {
  auto past = std::find_if(indices.begin(), indices.end(), [&](std::uint8_t index) { return index >= paletteEntries; });
  if (past == indices.end()) return;
  RaiseInvalidPicture(kFormat, "pixel " + std::to_string(past - indices.begin()) + " has index " +
                                   std::to_string(*past) + " past the palette of " + std::to_string(paletteEntries) +
                                   " entries");
}

std::vector<Rgb> GreyRamp(int bitDepth) {
  int levels = 1 << std::min(bitDepth, 8);
  std::vector<Rgb> ramp;
  for (int i = 0; i < levels; ++i) {
    auto level = static_cast<std::uint8_t>(i * 255 / (levels - 1));
    ramp.push_back(Rgb{level, level, level});
  }
  return ramp;
}

}  // namespace

FileHeader PngFileHeader(std::span<const std::uint8_t> start, std::uint64_t fileSize) {
  CheckDeclaredSize(start);
  FileHeader header;
  if (start.size() >= kHeightOffset + 4) header.size = PictureSize{GetBe32(start, kWidthOffset), GetBe32(start, kHeightOffset)};
  header.bytesNeeded = fileSize;
  return header;
}

Image DecodePng(std::span<const std::uint8_t> file) {
  if (file.size() < kSignatureLength || png_sig_cmp(file.data(), 0, kSignatureLength) != 0) {
    RaiseInvalidPicture(kFormat, "not a PNG file");
  }
  CheckDeclaredSize(file);
  MemorySource source{file.data(), file.size(), 0};
  ErrorJump errors;
  errors.message[0] = '\0';
  Reader reader;
  if (!CreateReader(&reader, &errors, &source)) RaiseLibpngError(errors, "libpng cannot start");
  Layout layout;
  if (!ReadHeader(&reader, &errors, &layout)) RaiseLibpngError(errors, "the header cannot be read");
  CheckImageSize(layout.width, layout.height, kFormat);
  std::size_t expected = std::size_t{layout.width} * BytesPerPixel(layout.road);
  if (layout.rowBytes != expected) {
    RaiseInvalidPicture(kFormat, "rows of " + std::to_string(layout.rowBytes) + " bytes where " +
                                     std::to_string(expected) + " were expected");
  }

  Image image;
  image.width = static_cast<std::int32_t>(layout.width);
  image.height = static_cast<std::int32_t>(layout.height);
  image.pixels.resize(layout.rowBytes * layout.height);
  std::vector<png_bytep> rows = RowPointers(image.pixels, layout);
  if (!ReadRows(&reader, &errors, rows.data())) RaiseLibpngError(errors, "the image data cannot be decoded");

  switch (layout.road) {
    case Road::kPalette:
      CheckIndices(image.pixels, layout.paletteEntries);
      image.palette = FlattenedPalette(layout, image.pixels);
      break;
    case Road::kGrey:
      image.palette = GreyRamp(layout.bitDepth);
      break;
    case Road::kRgb:
      break;
    case Road::kRgba:
      FlattenOnto(image.pixels, TransparentColor(image.pixels));
      break;
  }
  return image;
}

// --- Writing. ---

namespace {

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
  if (writer->png == nullptr) return false;
  writer->info = png_create_info_struct(writer->png);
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
