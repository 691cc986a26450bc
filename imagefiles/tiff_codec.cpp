// TIFF files through libtiff: the first directory of a file read from memory (palette and greyscale
// images of up to 8 bits as paletted images, everything else libtiff can decode as true colour), and
// images written as LZW-compressed 8-bit palette or 8-bit RGB files.
#include "imagefiles/tiff_codec.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "base/runtime_error.h"
#include "imagefiles/tiff_directory.h"

namespace vitrello {
namespace {

constexpr std::string_view kFormat = "TIFF";

// More samples per pixel than this is not a picture (RGB or CMYK with a few extra channels).
constexpr std::uint16_t kMaxSamplesPerPixel = 8;
// The largest single buffer libtiff may allocate: a whole-image strip of the largest image in 8-bit RGBA
// fits; such a strip in 16 bits does not.
constexpr tmsize_t kLargestLibtiffBuffer = tmsize_t{768} << 20;
// The largest tile accepted, in bytes of decoded samples.
constexpr std::uint64_t kLargestTileBytes = std::uint64_t{256} << 20;

// What the writer puts in each strip: whole rows, about this many bytes.
constexpr std::size_t kWrittenStripBytes = 64 << 10;
constexpr std::uint32_t kPaletteSize = 256;

// --- libtiff's file access, on memory. ---

// The bytes read from or written to, and the position libtiff has sought.
struct MemoryFile {
  std::span<const std::uint8_t> input;
  std::vector<std::uint8_t>* output = nullptr;  // set when writing
  std::uint64_t at = 0;
  bool outOfMemory = false;

  std::uint64_t Size() const { return output ? output->size() : input.size(); }
};

MemoryFile& FileOf(thandle_t handle) { return *static_cast<MemoryFile*>(handle); }

tmsize_t ReadMemory(thandle_t handle, void* into, tmsize_t size) {
  MemoryFile& file = FileOf(handle);
  std::span<const std::uint8_t> bytes = file.output ? std::span<const std::uint8_t>(*file.output) : file.input;
  if (size <= 0 || file.at >= bytes.size()) return 0;
  std::size_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), bytes.size() - file.at);
  std::memcpy(into, bytes.data() + file.at, count);
  file.at += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t WriteMemory(thandle_t handle, void* from, tmsize_t size) {
  MemoryFile& file = FileOf(handle);
  if (file.output == nullptr || size < 0) return -1;
  try {
    std::size_t end = static_cast<std::size_t>(file.at) + static_cast<std::size_t>(size);
    if (end > file.output->size()) file.output->resize(end);
  } catch (const std::exception&) {  // no exception may cross libtiff
    file.outOfMemory = true;
    return -1;
  }
  if (size > 0) std::memcpy(file.output->data() + file.at, from, static_cast<std::size_t>(size));
  file.at += static_cast<std::uint64_t>(size);
  return size;
}

toff_t SeekMemory(thandle_t handle, toff_t offset, int whence) {
  MemoryFile& file = FileOf(handle);
  std::uint64_t base = whence == SEEK_CUR ? file.at : whence == SEEK_END ? file.Size() : 0;
  // Offsets are unsigned; a "negative" one from SEEK_CUR or SEEK_END wraps around, as libtiff intends.
  std::uint64_t target = base + offset;
  if (whence != SEEK_SET && static_cast<std::int64_t>(offset) < 0 && target > base) return static_cast<toff_t>(-1);
  file.at = target;
  return target;
}

int CloseMemory(thandle_t) { return 0; }
toff_t SizeOfMemory(thandle_t handle) { return FileOf(handle).Size(); }
// Reading maps the input itself; libtiff only reads a mapped file (its own maps are read-only). Without a
// map, libtiff 4.5 refuses uncompressed tiles in its RGBA reader.
int MapInput(thandle_t handle, void** base, toff_t* size) {
  MemoryFile& file = FileOf(handle);
  if (file.output != nullptr || file.input.empty()) return 0;
  *base = const_cast<std::uint8_t*>(file.input.data());
  *size = file.input.size();
  return 1;
}
void UnmapInput(thandle_t, void*, toff_t) {}

// libtiff's first error message for one file; warnings are dropped.
struct ErrorCapture {
  std::string first;

  std::string Or(std::string_view fallback) const { return first.empty() ? std::string(fallback) : first; }
};

int CaptureError(TIFF*, void* userData, const char* module, const char* format, va_list arguments) {
  auto* errors = static_cast<ErrorCapture*>(userData);
  if (errors->first.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    try {
      std::string_view name = module ? module : "";
      bool named = !name.empty() && std::string_view(text).substr(0, name.size()) != name;
      errors->first = (named ? std::string(name) + ": " : std::string()) + text;
    } catch (const std::exception&) {
    }
  }
  return 1;  // handled: libtiff's global handler stays silent
}

int DropWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct OptionsFreer {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

TiffHandle OpenMemory(MemoryFile& file, const char* mode, ErrorCapture& errors) {
  std::unique_ptr<TIFFOpenOptions, OptionsFreer> options(TIFFOpenOptionsAlloc());
  if (!options) Raise(kErrOutOfMemory);
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), CaptureError, &errors);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), DropWarning, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kLargestLibtiffBuffer);
  return TiffHandle(TIFFClientOpenExt("memory", mode, &file, ReadMemory, WriteMemory, SeekMemory, CloseMemory,
                                      SizeOfMemory, MapInput, UnmapInput, options.get()));
}

// --- Reading. ---

struct Layout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t bitsPerSample = 1;
  std::uint16_t samplesPerPixel = 1;
  std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
};

Layout ReadLayout(TIFF* tiff) {
  Layout layout;
  if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width) ||
      !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height)) {
    RaiseInvalidPicture(kFormat, "the first directory has no image width or length");
  }
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bitsPerSample);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samplesPerPixel);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &layout.orientation);
  if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout.photometric)) {
    // As libtiff's own RGBA reader guesses.
    layout.photometric = layout.samplesPerPixel == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
  }
  CheckImageSize(layout.width, layout.height, kFormat);
  if (layout.samplesPerPixel == 0 || layout.samplesPerPixel > kMaxSamplesPerPixel) {
    RaiseInvalidPicture(kFormat, std::to_string(layout.samplesPerPixel) + " samples per pixel (at most " +
                                     std::to_string(kMaxSamplesPerPixel) + ")");
  }
  return layout;
}

// Refuses tiles too large to decode one at a time.
void CheckTileSize(TIFF* tiff) {
  if (TIFFIsTiled(tiff) && TIFFTileSize64(tiff) > kLargestTileBytes) {
    RaiseInvalidPicture(kFormat, "tiles of " + std::to_string(TIFFTileSize64(tiff)) + " bytes (at most " +
                                     std::to_string(kLargestTileBytes) + ")");
  }
}

[[noreturn]] void RaiseUndecodable(const ErrorCapture& errors, std::string_view what, std::uint32_t index) {
  RaiseInvalidPicture(kFormat, errors.Or(std::string(what) + " " + std::to_string(index) + " cannot be decoded"));
}

// Decodes the strips straight into `rows`.
void ReadStrips(TIFF* tiff, const Layout& layout, std::span<std::uint8_t> rows, std::size_t rowBytes,
                const ErrorCapture& errors) {
  std::uint32_t rowsPerStrip = layout.height;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  if (rowsPerStrip == 0 || rowsPerStrip > layout.height) rowsPerStrip = layout.height;
  for (std::uint32_t row = 0, strip = 0; row < layout.height; row += rowsPerStrip, ++strip) {
    auto size = static_cast<tmsize_t>(std::min(rowsPerStrip, layout.height - row) * rowBytes);
    if (TIFFReadEncodedStrip(tiff, strip, rows.data() + row * rowBytes, size) != size) {
      RaiseUndecodable(errors, "strip", strip);
    }
  }
}

// Decodes each tile and copies its part of the rows.
void ReadTiles(TIFF* tiff, const Layout& layout, std::span<std::uint8_t> rows, std::size_t rowBytes,
               const ErrorCapture& errors) {
  std::uint32_t tileWidth = 0;
  std::uint32_t tileLength = 0;
  TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
  TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength);
  if (tileWidth == 0 || tileLength == 0 || (std::uint64_t{tileWidth} * layout.bitsPerSample) % 8 != 0) {
    RaiseInvalidPicture(kFormat, "tiles of " + std::to_string(tileWidth) + " x " + std::to_string(tileLength) +
                                     " pixels do not start on whole bytes");
  }
  std::size_t tileRowBytes = TIFFTileRowSize64(tiff);
  std::vector<std::uint8_t> tile(TIFFTileSize64(tiff));
  for (std::uint32_t y = 0; y < layout.height; y += tileLength) {
    for (std::uint32_t x = 0; x < layout.width; x += tileWidth) {
      std::uint32_t index = TIFFComputeTile(tiff, x, y, 0, 0);
      auto size = static_cast<tmsize_t>(tile.size());
      if (TIFFReadEncodedTile(tiff, index, tile.data(), size) != size) RaiseUndecodable(errors, "tile", index);
      std::size_t start = std::size_t{x} * layout.bitsPerSample / 8;
      std::size_t count = std::min(tileRowBytes, rowBytes - start);
      for (std::uint32_t r = 0; r < tileLength && y + r < layout.height; ++r) {
        std::memcpy(rows.data() + (y + r) * rowBytes + start, tile.data() + r * tileRowBytes, count);
      }
    }
  }
}

// The samples of every row, top to bottom as stored, rows of whole bytes; one sample per pixel.
std::vector<std::uint8_t> ReadPackedRows(TIFF* tiff, const Layout& layout, const ErrorCapture& errors) {
  std::uint64_t rowBytes = TIFFScanlineSize64(tiff);
  std::uint64_t expected = (std::uint64_t{layout.width} * layout.bitsPerSample + 7) / 8;
  if (rowBytes != expected) {
    RaiseInvalidPicture(kFormat, "rows of " + std::to_string(rowBytes) + " bytes where " +
                                     std::to_string(expected) + " were expected");
  }
  std::vector<std::uint8_t> rows(rowBytes * layout.height);
  if (TIFFIsTiled(tiff)) {
    ReadTiles(tiff, layout, rows, rowBytes, errors);
  } else {
    ReadStrips(tiff, layout, rows, rowBytes, errors);
  }
  return rows;
}

// Mirrors the rows as libtiff's RGBA reader does for the orientation tag, so both roads agree.
void ApplyOrientation(Image& image, std::uint16_t orientation, std::size_t pixelBytes) {
  bool mirror = orientation == ORIENTATION_TOPRIGHT || orientation == ORIENTATION_RIGHTTOP ||
                orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_RIGHTBOT;
  bool flip = orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_RIGHTBOT ||
              orientation == ORIENTATION_BOTLEFT || orientation == ORIENTATION_LEFTBOT;
  std::size_t width = static_cast<std::size_t>(image.width);
  std::size_t height = static_cast<std::size_t>(image.height);
  std::size_t rowBytes = width * pixelBytes;
  std::uint8_t* pixels = image.pixels.data();
  if (mirror) {
    for (std::uint8_t* row = pixels; row < pixels + height * rowBytes; row += rowBytes) {
      std::reverse(row, row + rowBytes);  // reverses the pixels, and the bytes inside each
      if (pixelBytes == 3) {
        for (std::uint8_t* pixel = row; pixel < row + rowBytes; pixel += 3) std::swap(pixel[0], pixel[2]);
      }
    }
  }
  if (flip) {
    for (std::size_t y = 0; y < height / 2; ++y) {
      std::swap_ranges(pixels + y * rowBytes, pixels + (y + 1) * rowBytes, pixels + (height - 1 - y) * rowBytes);
    }
  }
}

// A colormap entry in 8 bits: the high byte, which gives back the 8-bit level both of maps written as
// level x 257 (libtiff's tools, ImageMagick, this program) and of maps written as level x 256 (Pillow).
// Old writers store 8-bit levels in the 16-bit fields; then every entry of the map is below 256 and is
// taken as it is, as libtiff and ImageMagick do.
std::uint8_t ColormapLevel(std::uint16_t value, bool eightBitMap) {
  return static_cast<std::uint8_t>(eightBitMap ? value : value >> 8);
}

std::vector<Rgb> ReadPalette(TIFF* tiff, const Layout& layout) {
  std::size_t size = std::size_t{1} << layout.bitsPerSample;
  std::vector<Rgb> palette(size);
  if (layout.photometric == PHOTOMETRIC_PALETTE) {
    std::uint16_t* red = nullptr;
    std::uint16_t* green = nullptr;
    std::uint16_t* blue = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue)) {
      RaiseInvalidPicture(kFormat, "a palette image without a colour map");
    }
    bool eightBitMap = true;
    for (std::size_t i = 0; i < size; ++i) eightBitMap = eightBitMap && red[i] < 256 && green[i] < 256 && blue[i] < 256;
    for (std::size_t i = 0; i < size; ++i) {
      palette[i] = Rgb{ColormapLevel(red[i], eightBitMap), ColormapLevel(green[i], eightBitMap),
                       ColormapLevel(blue[i], eightBitMap)};
    }
    return palette;
  }
  for (std::size_t i = 0; i < size; ++i) {
    auto level = static_cast<std::uint8_t>((i * 255 + (size - 1) / 2) / (size - 1));
    if (layout.photometric == PHOTOMETRIC_MINISWHITE) level = static_cast<std::uint8_t>(255 - level);
    palette[i] = Rgb{level, level, level};
  }
  return palette;
}

// A palette or greyscale image of 1, 2, 4 or 8 bits: one index per pixel, the sample as stored.
Image DecodePaletted(TIFF* tiff, const Layout& layout, const ErrorCapture& errors) {
  Image image;
  image.width = static_cast<std::int32_t>(layout.width);
  image.height = static_cast<std::int32_t>(layout.height);
  image.palette = ReadPalette(tiff, layout);
  std::vector<std::uint8_t> rows = ReadPackedRows(tiff, layout, errors);
  std::size_t rowBytes = rows.size() / layout.height;
  unsigned bits = layout.bitsPerSample;
  if (bits == 8) {
    image.pixels = std::move(rows);
  } else {
    // Each stored byte holds 8 / bits indices, the first in the high bits.
    std::size_t perByte = 8 / bits;
    std::vector<std::uint8_t> expanded(256 * perByte);
    for (unsigned byte = 0; byte < 256; ++byte) {
      for (std::size_t i = 0; i < perByte; ++i) {
        expanded[byte * perByte + i] = static_cast<std::uint8_t>((byte >> (8 - bits * (i + 1))) & ((1u << bits) - 1));
      }
    }
    std::size_t width = layout.width;
    image.pixels.resize(width * layout.height);
    for (std::size_t y = 0; y < layout.height; ++y) {
      const std::uint8_t* row = rows.data() + y * rowBytes;
      std::uint8_t* out = image.pixels.data() + y * width;
      std::size_t whole = width / perByte;
      for (std::size_t b = 0; b < whole; ++b) std::memcpy(out + b * perByte, &expanded[row[b] * perByte], perByte);
      for (std::size_t x = whole * perByte; x < width; ++x) out[x] = expanded[row[x / perByte] * perByte + x % perByte];
    }
  }
  ApplyOrientation(image, layout.orientation, 1);
  return image;
}

// A 16-bit greyscale image, each level rounded to 8 bits (libtiff's RGBA reader would cut it).
Image DecodeGrey16(TIFF* tiff, const Layout& layout, const ErrorCapture& errors) {
  std::vector<std::uint8_t> rows = ReadPackedRows(tiff, layout, errors);
  Image image;
  image.width = static_cast<std::int32_t>(layout.width);
  image.height = static_cast<std::int32_t>(layout.height);
  std::size_t count = std::size_t{layout.width} * layout.height;
  image.pixels.resize(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint16_t sample = 0;
    std::memcpy(&sample, rows.data() + 2 * i, 2);  // libtiff has put the samples in this machine's order
    if (layout.photometric == PHOTOMETRIC_MINISWHITE) sample = static_cast<std::uint16_t>(65535 - sample);
    auto level = static_cast<std::uint8_t>((sample + 128) / 257);
    std::fill_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(3 * i), 3, level);
  }
  ApplyOrientation(image, layout.orientation, 3);
  return image;
}

// Any other layout, through libtiff's RGBA reader; alpha is dropped.
Image DecodeTrueColor(TIFF* tiff, const Layout& layout, const ErrorCapture& errors) {
  char reason[1024] = "";
  if (!TIFFRGBAImageOK(tiff, reason)) RaiseInvalidPicture(kFormat, reason);
  std::size_t count = std::size_t{layout.width} * layout.height;
  std::vector<std::uint32_t> raster(count);
  if (!TIFFReadRGBAImageOriented(tiff, layout.width, layout.height, raster.data(), ORIENTATION_TOPLEFT, 1)) {
    RaiseInvalidPicture(kFormat, errors.Or("the image data cannot be decoded"));
  }
  Image image;
  image.width = static_cast<std::int32_t>(layout.width);
  image.height = static_cast<std::int32_t>(layout.height);
  image.pixels.resize(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    image.pixels[3 * i] = static_cast<std::uint8_t>(TIFFGetR(raster[i]));
    image.pixels[3 * i + 1] = static_cast<std::uint8_t>(TIFFGetG(raster[i]));
    image.pixels[3 * i + 2] = static_cast<std::uint8_t>(TIFFGetB(raster[i]));
  }
  return image;
}

bool IsPalettedLayout(const Layout& layout) {
  bool indexed = layout.photometric == PHOTOMETRIC_PALETTE || layout.photometric == PHOTOMETRIC_MINISBLACK ||
                 layout.photometric == PHOTOMETRIC_MINISWHITE;
  unsigned bits = layout.bitsPerSample;
  return indexed && layout.samplesPerPixel == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8);
}

bool IsGrey16Layout(const Layout& layout) {
  return (layout.photometric == PHOTOMETRIC_MINISBLACK || layout.photometric == PHOTOMETRIC_MINISWHITE) &&
         layout.samplesPerPixel == 1 && layout.bitsPerSample == 16;
}

// --- Writing. ---

[[noreturn]] void RaiseWriteFailure(const MemoryFile& file, const ErrorCapture& errors) {
  if (file.outOfMemory) Raise(kErrOutOfMemory);
  Raise(kErrInvalidCall, "TIFF: " + errors.Or("libtiff cannot write the image"));
}

}  // namespace

Image DecodeTiff(std::span<const std::uint8_t> file) {
  CheckTiffDirectory(file);
  MemoryFile memory{file};
  ErrorCapture errors;
  TiffHandle tiff = OpenMemory(memory, "r", errors);
  if (!tiff) RaiseInvalidPicture(kFormat, errors.Or("the first directory cannot be read"));
  Layout layout = ReadLayout(tiff.get());
  CheckTileSize(tiff.get());
  if (IsPalettedLayout(layout)) return DecodePaletted(tiff.get(), layout, errors);
  if (IsGrey16Layout(layout)) return DecodeGrey16(tiff.get(), layout, errors);
  return DecodeTrueColor(tiff.get(), layout, errors);
}

std::vector<std::uint8_t> EncodeTiff(const Image& image) {
  std::size_t channels = image.IsPaletted() ? 1 : 3;
  if (image.width <= 0 || image.height <= 0 || image.palette.size() > kPaletteSize ||
      image.pixels.size() != std::size_t(image.width) * std::size_t(image.height) * channels) {
    Raise(kErrInvalidCall, "TIFF: cannot write a " + std::to_string(image.width) + " x " +
                               std::to_string(image.height) + " image of " + std::to_string(image.pixels.size()) +
                               " bytes with " + std::to_string(image.palette.size()) + " palette entries");
  }
  std::size_t rowBytes = std::size_t(image.width) * channels;
  auto rowsPerStrip = static_cast<std::uint32_t>(std::max<std::size_t>(1, kWrittenStripBytes / rowBytes));
  std::vector<std::uint16_t> colormap(3 * kPaletteSize);  // red, green, blue; unused entries black
  for (std::size_t i = 0; i < image.palette.size(); ++i) {
    colormap[i] = static_cast<std::uint16_t>(image.palette[i].red * 257);
    colormap[kPaletteSize + i] = static_cast<std::uint16_t>(image.palette[i].green * 257);
    colormap[2 * kPaletteSize + i] = static_cast<std::uint16_t>(image.palette[i].blue * 257);
  }
  std::vector<std::uint8_t> row(rowBytes);  // libtiff may change the row it is given

  std::vector<std::uint8_t> bytes;
  MemoryFile memory{{}, &bytes};
  ErrorCapture errors;
  TiffHandle tiff = OpenMemory(memory, "w", errors);
  if (!tiff) RaiseWriteFailure(memory, errors);
  TIFF* out = tiff.get();
  bool ok = TIFFSetField(out, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.width)) &&
            TIFFSetField(out, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.height)) &&
            TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8) &&
            TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, static_cast<int>(channels)) &&
            TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(out, TIFFTAG_PHOTOMETRIC, image.IsPaletted() ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_RGB) &&
            TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
            TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, rowsPerStrip) &&
            (!image.IsPaletted() || TIFFSetField(out, TIFFTAG_COLORMAP, colormap.data(),
                                                 colormap.data() + kPaletteSize, colormap.data() + 2 * kPaletteSize));
  for (std::int32_t y = 0; ok && y < image.height; ++y) {
    std::copy_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(std::size_t(y) * rowBytes), rowBytes, row.begin());
    ok = TIFFWriteScanline(out, row.data(), static_cast<std::uint32_t>(y), 0) == 1;
  }
  if (!ok || !TIFFFlush(out)) RaiseWriteFailure(memory, errors);
  tiff.reset();
  return bytes;
}

}  // namespace vitrello
