// SPDX-License-Identifier: GPL-3.0-or-later
// TIFF files read through libtiff: the first directory of a file read from memory (palette and
// greyscale images of up to 8 bits as paletted images, deeper greyscale and CIE L*a*b* turned into
// colours here, everything else libtiff can decode as true colour), turned upright as its Orientation
// tag asks. The directory is checked before libtiff sees the file (tiff_directory.h).
#include "codecs/tiff_codec.h"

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
#include "codecs/exif_orientation.h"
#include "codecs/tiff_directory.h"
#include "codecs/tiff_memory.h"
#include "codecs/tiff_samples.h"

namespace vitrello {
namespace {

constexpr std::string_view kFormat = "TIFF";

// More samples per pixel than this is not a picture (RGB or CMYK with a few extra channels).
constexpr std::uint16_t kMaxSamplesPerPixel = 8;
// The largest tile accepted, in bytes of decoded samples.
constexpr std::uint64_t kLargestTileBytes = std::uint64_t{256} << 20;

struct Layout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t bitsPerSample = 1;
  std::uint16_t samplesPerPixel = 1;
  std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
  std::uint16_t planar = PLANARCONFIG_CONTIG;
  Orientation orientation = Orientation::kAsStored;

  // The bits of one pixel's samples side by side: all of them when they are stored contiguously.
  std::uint64_t BitsPerPixel() const {
    return std::uint64_t{bitsPerSample} * (planar == PLANARCONFIG_CONTIG ? samplesPerPixel : 1);
  }
};

Layout ReadLayout(TIFF* tiff) {
  Layout layout;
  if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width) ||
      !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height)) {
    RaiseInvalidPicture(kFormat, "the first directory has no image width or length");
  }
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bitsPerSample);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samplesPerPixel);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &layout.sampleFormat);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &layout.planar);
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
  // The tag's values are the EXIF ones; libtiff refuses any other and keeps 1.
  if (orientation >= ORIENTATION_TOPLEFT && orientation <= ORIENTATION_LEFTBOT) {
    layout.orientation = static_cast<Orientation>(orientation);
  }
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

// Decodes the strips straight into `rows`, whose memory is reserved at once but taken as the strips are
// decoded, so that data that end early cost only what they gave.
void ReadStrips(TIFF* tiff, const Layout& layout, std::vector<std::uint8_t>& rows, std::size_t rowBytes,
                const ErrorCapture& errors) {
  std::uint32_t rowsPerStrip = layout.height;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  if (rowsPerStrip == 0 || rowsPerStrip > layout.height) rowsPerStrip = layout.height;
  rows.reserve(rowBytes * layout.height);
  for (std::uint32_t row = 0, strip = 0; row < layout.height; row += rowsPerStrip, ++strip) {
    std::size_t size = std::size_t{std::min(rowsPerStrip, layout.height - row)} * rowBytes;
    rows.resize(row * rowBytes + size);
    if (TIFFReadEncodedStrip(tiff, strip, rows.data() + row * rowBytes, static_cast<tmsize_t>(size)) !=
        static_cast<tmsize_t>(size)) {
      RaiseUndecodable(errors, "strip", strip);
    }
  }
}

// The width and length of a tiled image's tiles, as its directory states them (0 when it does not).
struct TileSize {
  std::uint32_t width = 0;
  std::uint32_t length = 0;
};

TileSize TileSizeOf(TIFF* tiff) {
  TileSize size;
  TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &size.width);
  TIFFGetField(tiff, TIFFTAG_TILELENGTH, &size.length);
  return size;
}

// Decodes each tile in turn and hands every stored row of it that lies in the picture to
// row(stored, pictureRow, firstColumn).
template <class Row>
void ForEachTileRow(TIFF* tiff, const Layout& layout, TileSize tiles, const ErrorCapture& errors, Row&& row) {
  const std::size_t tileRowBytes = TIFFTileRowSize64(tiff);
  std::vector<std::uint8_t> tile(TIFFTileSize64(tiff));
  for (std::uint32_t y = 0; y < layout.height; y += tiles.length) {
    for (std::uint32_t x = 0; x < layout.width; x += tiles.width) {
      std::uint32_t index = TIFFComputeTile(tiff, x, y, 0, 0);
      auto size = static_cast<tmsize_t>(tile.size());
      if (TIFFReadEncodedTile(tiff, index, tile.data(), size) != size) RaiseUndecodable(errors, "tile", index);
      for (std::uint32_t r = 0; r < tiles.length && y + r < layout.height; ++r) {
        row(tile.data() + r * tileRowBytes, y + r, x);
      }
    }
  }
}

// Decodes each tile and copies its part of the rows.
void ReadTiles(TIFF* tiff, const Layout& layout, std::span<std::uint8_t> rows, std::size_t rowBytes,
               const ErrorCapture& errors) {
  const TileSize tiles = TileSizeOf(tiff);
  if (tiles.width == 0 || tiles.length == 0 || (tiles.width * layout.BitsPerPixel()) % 8 != 0) {
    RaiseInvalidPicture(kFormat, "tiles of " + std::to_string(tiles.width) + " x " + std::to_string(tiles.length) +
                                     " pixels do not start on whole bytes");
  }
  const std::size_t tileRowBytes = TIFFTileRowSize64(tiff);
  ForEachTileRow(tiff, layout, tiles, errors, [&](const std::uint8_t* stored, std::uint32_t y, std::uint32_t x) {
    std::size_t start = x * layout.BitsPerPixel() / 8;
    std::memcpy(rows.data() + y * rowBytes + start, stored, std::min(tileRowBytes, rowBytes - start));
  });
}

// The samples of every row, top to bottom as stored, rows of whole bytes; the samples of a pixel side by
// side.
std::vector<std::uint8_t> ReadPackedRows(TIFF* tiff, const Layout& layout, const ErrorCapture& errors) {
  std::uint64_t rowBytes = TIFFScanlineSize64(tiff);
  std::uint64_t expected = (layout.width * layout.BitsPerPixel() + 7) / 8;
  if (rowBytes != expected) {
    RaiseInvalidPicture(kFormat, "rows of " + std::to_string(rowBytes) + " bytes where " +
                                     std::to_string(expected) + " were expected");
  }
  std::vector<std::uint8_t> rows;
  if (TIFFIsTiled(tiff)) {
    rows.resize(rowBytes * layout.height);
    ReadTiles(tiff, layout, rows, rowBytes, errors);
  } else {
    ReadStrips(tiff, layout, rows, rowBytes, errors);
  }
  return rows;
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
  TurnUpright(image, layout.orientation);
  return image;
}

// A true-colour picture of the stored samples, each pixel's turned into red, green, blue by `convert`,
// then turned upright.
template <class Convert>
Image DecodeSamples(TIFF* tiff, const Layout& layout, const ErrorCapture& errors, Convert&& convert) {
  std::vector<std::uint8_t> rows = ReadPackedRows(tiff, layout, errors);
  Image image;
  image.width = static_cast<std::int32_t>(layout.width);
  image.height = static_cast<std::int32_t>(layout.height);
  image.pixels.resize(std::size_t{layout.width} * layout.height * 3);
  SampleRows samples{rows, rows.size() / layout.height, layout.width, layout.height, layout.bitsPerSample,
                     layout.samplesPerPixel, layout.sampleFormat == SAMPLEFORMAT_INT};
  convert(samples, image.pixels.data());
  rows = {};
  TurnUpright(image, layout.orientation);
  return image;
}

// A greyscale image of 9 to 32 bits a sample, each level scaled to 8 bits (libtiff's RGBA reader would
// cut 16-bit levels and refuse the others).
Image DecodeDeepGrey(TIFF* tiff, const Layout& layout, const ErrorCapture& errors) {
  const bool whiteIsZero = layout.photometric == PHOTOMETRIC_MINISWHITE;
  return DecodeSamples(tiff, layout, errors,
                       [&](const SampleRows& rows, std::uint8_t* rgb) { GreyToRgb(rows, whiteIsZero, rgb); });
}

// A CIE L*a*b* image as sRGB, relative to the file's white point (D50 when it states none); libtiff's RGBA
// reader would take D50's white for D65's and tint every colour.
Image DecodeCieLab(TIFF* tiff, const Layout& layout, const ErrorCapture& errors) {
  float* white = nullptr;
  const bool stated = TIFFGetField(tiff, TIFFTAG_WHITEPOINT, &white) && white != nullptr && white[0] > 0 &&
                      white[1] > 0 && white[0] + white[1] < 1;
  const LabToSrgb convert(stated ? white[0] : LabToSrgb::kD50X, stated ? white[1] : LabToSrgb::kD50Y);
  return DecodeSamples(tiff, layout, errors,
                       [&](const SampleRows& rows, std::uint8_t* rgb) { LabToRgb(rows, convert, rgb); });
}

// libtiff's RGBA raster values, alpha dropped, as the picture's red, green, blue.
void PutRgb(const std::uint8_t* raster, std::size_t count, std::uint8_t* out) {
  for (std::size_t i = 0; i < count; ++i) {  // pixel i's 3 bytes never pass the 4 still to be read
    std::uint32_t abgr = 0;
    std::memcpy(&abgr, raster + 4 * i, sizeof abgr);
    out[3 * i] = static_cast<std::uint8_t>(TIFFGetR(abgr));
    out[3 * i + 1] = static_cast<std::uint8_t>(TIFFGetG(abgr));
    out[3 * i + 2] = static_cast<std::uint8_t>(TIFFGetB(abgr));
  }
}

// libtiff's RGBA reader, giving the rows as stored: top to bottom and none mirrored, whatever the
// orientation tag says, for the picture is turned upright afterwards.
class StoredRgbaReader {
 public:
  StoredRgbaReader(TIFF* tiff, const ErrorCapture& errors) : errors_(errors) {
    char reason[1024] = "";
    if (!TIFFRGBAImageBegin(&reader_, tiff, 1, reason)) RaiseInvalidPicture(kFormat, errors.Or(OneLine(reason)));
    reader_.orientation = ORIENTATION_TOPLEFT;
    reader_.req_orientation = ORIENTATION_TOPLEFT;
  }
  ~StoredRgbaReader() { TIFFRGBAImageEnd(&reader_); }
  StoredRgbaReader(const StoredRgbaReader&) = delete;
  StoredRgbaReader& operator=(const StoredRgbaReader&) = delete;

  // Decodes `count` stored rows from `firstRow` on into `raster`, a value a pixel.
  void Get(std::uint32_t firstRow, std::uint32_t count, std::uint32_t* raster) {
    reader_.row_offset = static_cast<int>(firstRow);
    reader_.col_offset = 0;
    if (!TIFFRGBAImageGet(&reader_, raster, reader_.width, count)) {
      RaiseInvalidPicture(kFormat, errors_.Or("the image data cannot be decoded"));
    }
  }

 private:
  TIFFRGBAImage reader_{};
  const ErrorCapture& errors_;
};

// The whole picture at once, through libtiff's RGBA reader: the raster becomes the picture's pixels in
// place, so that a picture stored upright is never held twice.
Image DecodeTrueColorWhole(TIFF* tiff, const Layout& layout, const ErrorCapture& errors) {
  std::size_t count = std::size_t{layout.width} * layout.height;
  Image image;
  image.width = static_cast<std::int32_t>(layout.width);
  image.height = static_cast<std::int32_t>(layout.height);
  image.pixels.resize(count * sizeof(std::uint32_t));  // operator new's memory suits 32-bit values
  StoredRgbaReader(tiff, errors).Get(0, layout.height, reinterpret_cast<std::uint32_t*>(image.pixels.data()));
  PutRgb(image.pixels.data(), count, image.pixels.data());
  image.pixels.resize(count * 3);
  TurnUpright(image, layout.orientation);
  return image;
}

// A picture of several strips, one strip at a time through a raster of one strip, each put in its
// upright place. A picture stored upright has its memory reserved at once but taken as the strips are
// decoded, so that data that end early cost only what they gave; one stored turned needs all its places
// at once.
Image DecodeTrueColorByStrips(TIFF* tiff, const Layout& layout, std::uint32_t rowsPerStrip, const ErrorCapture& errors) {
  StoredRgbaReader reader(tiff, errors);
  const UprightPlacement placement(layout.orientation, layout.width, layout.height, 3);
  const std::size_t rowBytes = std::size_t{layout.width} * 3;
  const std::size_t total = rowBytes * layout.height;
  std::vector<std::uint32_t> band(std::size_t{rowsPerStrip} * layout.width);
  auto* bandBytes = reinterpret_cast<std::uint8_t*>(band.data());
  Image image;
  image.width = static_cast<std::int32_t>(placement.UprightWidth());
  image.height = static_cast<std::int32_t>(placement.UprightHeight());
  image.pixels.reserve(total);
  if (!placement.AsStored()) image.pixels.resize(total);
  for (std::uint32_t row = 0; row < layout.height; row += rowsPerStrip) {
    std::uint32_t rows = std::min(rowsPerStrip, layout.height - row);
    reader.Get(row, rows, band.data());
    if (placement.AsStored()) {
      image.pixels.resize((std::size_t{row} + rows) * rowBytes);
      PutRgb(bandBytes, std::size_t{rows} * layout.width, image.pixels.data() + row * rowBytes);
    } else {
      PutRgb(bandBytes, std::size_t{rows} * layout.width, bandBytes);
      placement.Place(bandBytes, row, rows, image.pixels.data());
    }
  }
  return image;
}

// Any other layout, through libtiff's RGBA reader; alpha is dropped.
Image DecodeTrueColor(TIFF* tiff, const Layout& layout, const ErrorCapture& errors) {
  char reason[1024] = "";
  if (!TIFFRGBAImageOK(tiff, reason)) RaiseInvalidPicture(kFormat, OneLine(reason));
  std::uint32_t rowsPerStrip = layout.height;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  if (TIFFIsTiled(tiff) || rowsPerStrip == 0 || rowsPerStrip >= layout.height) {
    return DecodeTrueColorWhole(tiff, layout, errors);
  }
  return DecodeTrueColorByStrips(tiff, layout, rowsPerStrip, errors);
}

// A 16-bit CMYK image, stored contiguously, turned to red, green, blue as libtiff's RGBA reader turns an
// 8-bit one: each ink first rounded to 8 bits, then red = (255 - K) x (255 - C) / 255, and so on. Strips
// and tiles are converted as they are decoded.
Image DecodeCmyk16(TIFF* tiff, const Layout& layout, const ErrorCapture& errors) {
  Image image;
  image.width = static_cast<std::int32_t>(layout.width);
  image.height = static_cast<std::int32_t>(layout.height);
  image.pixels.reserve(std::size_t{layout.width} * layout.height * 3);  // taken as strips are decoded
  const std::size_t samples = layout.samplesPerPixel;
  auto convertRow = [&](const std::uint8_t* stored, std::uint32_t row, std::uint32_t firstColumn, std::uint32_t columns) {
    std::uint8_t* out = image.pixels.data() + (std::size_t{row} * layout.width + firstColumn) * 3;
    for (std::uint32_t x = 0; x < columns; ++x, stored += 2 * samples, out += 3) {
      std::uint16_t ink[4];
      std::memcpy(ink, stored, sizeof ink);  // libtiff has put the samples in this machine's order
      int black = 255 - (ink[3] + 128) / 257;
      for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(black * (255 - (ink[c] + 128) / 257) / 255);
    }
  };
  const std::size_t pixelBytes = 2 * samples;
  if (TIFFIsTiled(tiff)) {
    const TileSize tiles = TileSizeOf(tiff);
    if (tiles.width == 0 || tiles.length == 0) RaiseInvalidPicture(kFormat, "tiles without a width or length");
    image.pixels.resize(std::size_t{layout.width} * layout.height * 3);
    ForEachTileRow(tiff, layout, tiles, errors, [&](const std::uint8_t* stored, std::uint32_t y, std::uint32_t x) {
      convertRow(stored, y, x, std::min(tiles.width, layout.width - x));
    });
  } else {
    std::uint32_t rowsPerStrip = layout.height;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    if (rowsPerStrip == 0 || rowsPerStrip > layout.height) rowsPerStrip = layout.height;
    const std::size_t rowBytes = std::size_t{layout.width} * pixelBytes;
    std::vector<std::uint8_t> strip(rowBytes * rowsPerStrip);
    for (std::uint32_t row = 0, index = 0; row < layout.height; row += rowsPerStrip, ++index) {
      std::uint32_t rows = std::min(rowsPerStrip, layout.height - row);
      auto size = static_cast<tmsize_t>(rows * rowBytes);
      if (TIFFReadEncodedStrip(tiff, index, strip.data(), size) != size) RaiseUndecodable(errors, "strip", index);
      image.pixels.resize((std::size_t{row} + rows) * layout.width * 3);
      for (std::uint32_t r = 0; r < rows; ++r) convertRow(strip.data() + r * rowBytes, row + r, 0, layout.width);
    }
  }
  TurnUpright(image, layout.orientation);
  return image;
}

bool IsCmyk16Layout(TIFF* tiff, const Layout& layout) {
  std::uint16_t inkSet = INKSET_CMYK;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inkSet);
  return layout.photometric == PHOTOMETRIC_SEPARATED && inkSet == INKSET_CMYK && layout.bitsPerSample == 16 &&
         layout.samplesPerPixel >= 4 && layout.planar == PLANARCONFIG_CONTIG &&
         TIFFScanlineSize64(tiff) == std::uint64_t{layout.width} * layout.samplesPerPixel * 2;
}

bool IsPalettedLayout(const Layout& layout) {
  bool indexed = layout.photometric == PHOTOMETRIC_PALETTE || layout.photometric == PHOTOMETRIC_MINISBLACK ||
                 layout.photometric == PHOTOMETRIC_MINISWHITE;
  unsigned bits = layout.bitsPerSample;
  return indexed && layout.samplesPerPixel == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8);
}

// Greyscale of more than 8 bits a sample, unsigned or signed (16-bit samples of any other format are
// taken as unsigned, as they always have been).
bool IsDeepGreyLayout(const Layout& layout) {
  bool integer = layout.sampleFormat == SAMPLEFORMAT_UINT || layout.sampleFormat == SAMPLEFORMAT_INT ||
                 layout.sampleFormat == SAMPLEFORMAT_VOID;
  return (layout.photometric == PHOTOMETRIC_MINISBLACK || layout.photometric == PHOTOMETRIC_MINISWHITE) &&
         layout.samplesPerPixel == 1 && layout.bitsPerSample > 8 && layout.bitsPerSample <= 32 &&
         (integer || layout.bitsPerSample == 16);
}

bool IsCieLabLayout(const Layout& layout) {
  return layout.photometric == PHOTOMETRIC_CIELAB && (layout.bitsPerSample == 8 || layout.bitsPerSample == 16) &&
         layout.samplesPerPixel >= 3 && layout.planar == PLANARCONFIG_CONTIG &&
         layout.sampleFormat != SAMPLEFORMAT_IEEEFP;
}

}  // namespace

Image DecodeTiff(std::span<const std::uint8_t> file) {
  const StatedStriles stated = CheckTiffDirectory(file);
  MemoryFile memory{file};
  ErrorCapture errors;
  TiffHandle tiff = OpenMemory(memory, "r", errors);
  if (!tiff) RaiseInvalidPicture(kFormat, errors.Or("the first directory cannot be read"));
  Layout layout = ReadLayout(tiff.get());
  CheckTileSize(tiff.get());
  CheckStrilesHoldData(tiff.get(), layout.height, stated);
  if (IsPalettedLayout(layout)) return DecodePaletted(tiff.get(), layout, errors);
  if (IsDeepGreyLayout(layout)) return DecodeDeepGrey(tiff.get(), layout, errors);
  if (IsCieLabLayout(layout)) return DecodeCieLab(tiff.get(), layout, errors);
  if (IsCmyk16Layout(tiff.get(), layout)) return DecodeCmyk16(tiff.get(), layout, errors);
  return DecodeTrueColor(tiff.get(), layout, errors);
}

}  // namespace vitrello
