// SPDX-License-Identifier: GPL-3.0-or-later
// TIFF files written through libtiff into memory: LZW-compressed 8-bit palette or 8-bit RGB files.
#include "codecs/tiff_codec.h"

#include <tiffio.h>

#include <algorithm>
#include <string>

#include "base/runtime_error.h"
#include "codecs/tiff_memory.h"

namespace vitrello {
namespace {

// What the writer puts in each strip: whole rows, about this many bytes.
constexpr std::size_t kWrittenStripBytes = 64 << 10;
// An 8-bit TIFF colormap has 256 entries per channel however few the image uses, so this is both
// the limit checked and the stride between channels.
constexpr std::uint32_t kPaletteSize = 256;

// Memory failure is tested first: WriteMemory swallows the exception and hands libtiff only -1, so
// libtiff's own message would not name the cause.
[[noreturn]] void RaiseWriteFailure(const MemoryFile& file, const ErrorCapture& errors) {
  if (file.outOfMemory) Raise(kErrOutOfMemory);
  Raise(kErrInvalidCall, "TIFF: " + errors.Or("libtiff cannot write the image"));
}

}  // namespace

std::vector<std::uint8_t> EncodeTiff(const Image& image) {
  std::size_t channels = image.IsPaletted() ? 1 : 3;
  // The sign tests come first so that the casts to size_t see positive sides; the exact size match
  // keeps every row copy below within the pixels.
  if (image.width <= 0 || image.height <= 0 || image.palette.size() > kPaletteSize ||
      image.pixels.size() != std::size_t(image.width) * std::size_t(image.height) * channels) {
    Raise(kErrInvalidCall, "TIFF: cannot write a " + std::to_string(image.width) + " x " +
                               std::to_string(image.height) + " image of " + std::to_string(image.pixels.size()) +
                               " bytes with " + std::to_string(image.palette.size()) + " palette entries");
  }
  std::size_t rowBytes = std::size_t(image.width) * channels;
  // A 1000-pixel RGB row takes 3000 bytes, giving 65536 / 3000 = 21 rows; a row over 64 KiB would
  // give 0, hence the minimum of 1.
  auto rowsPerStrip = static_cast<std::uint32_t>(std::max<std::size_t>(1, kWrittenStripBytes / rowBytes));
  std::vector<std::uint16_t> colormap(3 * kPaletteSize);  // red, green, blue; unused entries black
  for (std::size_t i = 0; i < image.palette.size(); ++i) {
    // Multiplying by 257 spreads 0-255 over the full 16 bits: 255 becomes 65535, 128 becomes
    // 32896.
    colormap[i] = static_cast<std::uint16_t>(image.palette[i].red * 257);
    colormap[kPaletteSize + i] = static_cast<std::uint16_t>(image.palette[i].green * 257);
    colormap[2 * kPaletteSize + i] = static_cast<std::uint16_t>(image.palette[i].blue * 257);
  }
  std::vector<std::uint8_t> row(rowBytes);  // libtiff may change the row it is given

  std::vector<std::uint8_t> bytes;
  // The buffer, file and error record are declared before the handle and so outlive it, since
  // closing may still write through them, even after a raise.
  MemoryFile memory{{}, &bytes};
  ErrorCapture errors;
  TiffHandle tiff = OpenMemory(memory, "w", errors);
  if (!tiff) RaiseWriteFailure(memory, errors);
  TIFF* out = tiff.get();
  // The bit depth must precede the colormap, as libtiff derives from it how many entries to copy.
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
    // Failure is -1, which would count as true, so compare with 1.
    ok = TIFFWriteScanline(out, row.data(), static_cast<std::uint32_t>(y), 0) == 1;
  }
  // Flushing here writes out what is pending while errors can still be seen; TIFFClose returns
  // none.
  if (!ok || !TIFFFlush(out)) RaiseWriteFailure(memory, errors);
  // Closed before the return, so that libtiff is done with the vector when it is handed over.
  tiff.reset();
  return bytes;
}

}  // namespace vitrello
