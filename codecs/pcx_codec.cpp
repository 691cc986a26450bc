// SPDX-License-Identifier: GPL-3.0-or-later
// PCX files: 1-bit to 8-bit paletted and 24-bit (or 32-bit, alpha ignored) pictures, run-length encoded
// or not; written as 8-bit paletted or 24-bit three-plane files.
#include "codecs/pcx_codec.h"

#include <algorithm>
#include <string>

#include "base/byte_file.h"
#include "base/runtime_error.h"
#include "codecs/byte_reader.h"

namespace vitrello {
namespace {

constexpr std::string_view kFormat = "PCX";

// Header, 128 bytes.
constexpr std::size_t kManufacturerOffset = 0;    // u8: 0x0A
constexpr std::size_t kVersionOffset = 1;         // u8: 0 to 5
constexpr std::size_t kEncodingOffset = 2;        // u8: 1 run-length encoded, 0 plain
constexpr std::size_t kBitsPerPixelOffset = 3;    // u8: bits per pixel in each plane
constexpr std::size_t kXMinOffset = 4;            // u16: the picture window, inclusive
constexpr std::size_t kXMaxOffset = 8;            // u16
constexpr std::size_t kYMaxOffset = 10;           // u16
constexpr std::size_t kHDpiOffset = 12;           // u16: horizontal dots per inch
constexpr std::size_t kVDpiOffset = 14;           // u16: vertical dots per inch
constexpr std::size_t kHeaderPaletteOffset = 16;  // 16 x red, green, blue
constexpr std::size_t kPlanesOffset = 65;         // u8: colour planes
constexpr std::size_t kBytesPerLineOffset = 66;   // u16: bytes of each plane's scan line
constexpr std::size_t kPaletteInfoOffset = 68;    // u16: 1 colour or monochrome, 2 grey
constexpr std::size_t kHeaderSize = 128;          // the image data follows

constexpr std::uint8_t kManufacturer = 0x0A;
constexpr std::uint8_t kVersionWithVgaPalette = 5;
constexpr std::uint8_t kRunFlag = 0xC0;  // a byte with both top bits set counts a run
constexpr std::uint8_t kMaxRun = 0x3F;
constexpr std::uint8_t kVgaPaletteMarker = 0x0C;  // before the 256-colour palette at the end of the file
constexpr std::size_t kVgaPaletteSize = 1 + 256 * 3;
constexpr std::uint16_t kDotsPerInch = 72;
constexpr std::int32_t kMaxWrittenWidth = 65534;  // so that the even bytes per line fit 16 bits
constexpr std::int32_t kMaxHeight = 65536;

struct Header {
  std::uint8_t version = 0;
  std::uint8_t encoding = 0;
  std::uint8_t bitsPerPixel = 0;
  std::uint8_t planes = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::size_t bytesPerLine = 0;
};

bool IsKnownLayout(std::uint8_t bits, std::uint8_t planes) {
  return (bits == 1 && planes >= 1 && planes <= 4) || ((bits == 2 || bits == 4) && planes == 1) ||
         (bits == 8 && (planes == 1 || planes == 3 || planes == 4));
}

Header ReadHeader(ByteReader& in) {
  if (in.Size() == 0) RaiseInvalidPicture(kFormat, "the file is empty");
  in.Seek(kManufacturerOffset, "header");
  if (std::uint8_t maker = in.U8("header"); maker != kManufacturer) {
    RaiseInvalidPicture(kFormat, "first byte " + std::to_string(maker) + " is not 10 (0x0A)");
  }
  in.Need(kHeaderSize - in.Offset(), "header");
  Header header;
  header.version = in.U8("header");
  header.encoding = in.U8("header");
  header.bitsPerPixel = in.U8("header");
  if (header.version > 5) RaiseInvalidPicture(kFormat, "unknown version " + std::to_string(header.version));
  if (header.encoding > 1)
    RaiseInvalidPicture(kFormat, "unknown encoding " + std::to_string(header.encoding));
  in.Seek(kXMinOffset, "header");
  std::int64_t xMin = in.Le16("header"), yMin = in.Le16("header");
  std::int64_t xMax = in.Le16("header"), yMax = in.Le16("header");
  if (xMax < xMin || yMax < yMin) {
    RaiseInvalidPicture(kFormat, "window " + std::to_string(xMin) + "," + std::to_string(yMin) + " to " +
                                     std::to_string(xMax) + "," + std::to_string(yMax) +
                                     " ends before it starts");
  }
  header.width = xMax - xMin + 1;
  header.height = yMax - yMin + 1;
  in.Seek(kPlanesOffset, "header");
  header.planes = in.U8("header");
  header.bytesPerLine = in.Le16("header");
  if (!IsKnownLayout(header.bitsPerPixel, header.planes)) {
    RaiseInvalidPicture(kFormat, "unsupported layout: " + std::to_string(header.bitsPerPixel) +
                                     " bits per pixel in " + std::to_string(header.planes) +
                                     (header.planes == 1 ? " plane" : " planes"));
  }
  std::int64_t needed = (header.width * header.bitsPerPixel + 7) / 8;
  if (static_cast<std::int64_t>(header.bytesPerLine) < needed) {
    RaiseInvalidPicture(kFormat, std::to_string(header.bytesPerLine) + " bytes per line at offset " +
                                     std::to_string(kBytesPerLineOffset) + " are fewer than the " +
                                     std::to_string(needed) + " that a width of " +
                                     std::to_string(header.width) + " needs");
  }
  return header;
}

// The header's palette for 1-, 2- and 4-bit files: its first 2^(bits x planes) entries. A 1-bit file whose
// two entries are the same (none given) is black and white.
std::vector<Rgb> HeaderPalette(std::span<const std::uint8_t> file, const Header& header) {
  std::size_t count = std::size_t{1} << (header.bitsPerPixel * header.planes);
  std::vector<Rgb> palette(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = &file[kHeaderPaletteOffset + 3 * i];
    palette[i] = Rgb{entry[0], entry[1], entry[2]};
  }
  if (count == 2 && palette[0] == palette[1]) palette = {Rgb{0, 0, 0}, Rgb{255, 255, 255}};
  return palette;
}

// The 256-colour palette after the 0x0C at 769 bytes from the end of the file.
std::vector<Rgb> VgaPalette(std::span<const std::uint8_t> file) {
  if (file.size() < kHeaderSize + kVgaPaletteSize) {
    RaiseInvalidPicture(kFormat, "the " + std::to_string(file.size()) +
                                     "-byte file is too short for image data and a 256-colour palette");
  }
  std::size_t at = file.size() - kVgaPaletteSize;
  if (file[at] != kVgaPaletteMarker) {
    RaiseInvalidPicture(kFormat, "no 256-colour palette: byte " + std::to_string(file[at]) + " at offset " +
                                     std::to_string(at) + " is not 12 (0x0C)");
  }
  std::vector<Rgb> palette(256);
  for (std::size_t i = 0; i < 256; ++i) {
    const std::uint8_t* entry = &file[at + 1 + 3 * i];
    palette[i] = Rgb{entry[0], entry[1], entry[2]};
  }
  return palette;
}

// Raises when the image data cannot hold every scan line, before the image is allocated: a run gives at
// most 63 bytes and stays inside its scan line.
void CheckDataSize(const Header& header, std::size_t lineBytes, std::size_t dataBytes) {
  std::uint64_t perLine =
      header.encoding == 0 ? lineBytes : 2 * (lineBytes / kMaxRun) + (lineBytes % kMaxRun != 0);
  std::uint64_t needed = perLine * static_cast<std::uint64_t>(header.height);
  if (dataBytes < needed) {
    RaiseInvalidPicture(
        kFormat, std::to_string(dataBytes) + " bytes of image data at offset " + std::to_string(kHeaderSize) +
                     " are too few for " + std::to_string(header.height) + " scan lines of " +
                     std::to_string(lineBytes) + " bytes (at least " + std::to_string(needed) + " needed)");
  }
}

// Fills line with one scan line (every plane). A run may cross planes but not the end of the scan line.
void ReadScanLine(ByteReader& in, const Header& header, std::int64_t y, std::vector<std::uint8_t>& line) {
  const std::string what = "scan line " + std::to_string(y);
  if (header.encoding == 0) {
    std::span<const std::uint8_t> raw = in.Bytes(line.size(), what);
    std::copy(raw.begin(), raw.end(), line.begin());
    return;
  }
  std::size_t filled = 0;
  while (filled < line.size()) {
    std::size_t at = in.Offset();
    std::uint8_t byte = in.U8(what);
    if (byte < kRunFlag) {
      line[filled++] = byte;
      continue;
    }
    std::size_t count = byte & kMaxRun;
    std::uint8_t value = in.U8(what);
    if (count > line.size() - filled) {
      RaiseInvalidPicture(kFormat, "run of " + std::to_string(count) + " bytes at offset " +
                                       std::to_string(at) + " crosses the end of scan line " +
                                       std::to_string(y) + " (" + std::to_string(line.size() - filled) +
                                       " bytes left)");
    }
    std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(filled), count, value);
    filled += count;
  }
}

// One scan line into one row of the image.
void ConvertScanLine(const std::vector<std::uint8_t>& line, const Header& header, std::uint8_t* out) {
  const std::size_t width = static_cast<std::size_t>(header.width);
  const std::size_t plane = header.bytesPerLine;
  if (header.bitsPerPixel == 8 && header.planes == 1) {
    std::copy_n(line.begin(), width, out);
  } else if (header.bitsPerPixel == 8) {
    for (std::size_t x = 0; x < width; ++x) {
      out[3 * x] = line[x], out[3 * x + 1] = line[plane + x], out[3 * x + 2] = line[2 * plane + x];
    }
  } else if (header.planes > 1) {
    for (std::size_t x = 0; x < width; ++x) {
      std::uint8_t index = 0;
      for (std::size_t p = 0; p < header.planes; ++p) {
        index |= static_cast<std::uint8_t>(((line[p * plane + x / 8] >> (7 - x % 8)) & 1) << p);
      }
      out[x] = index;
    }
  } else {
    const std::size_t bits = header.bitsPerPixel;
    for (std::size_t x = 0; x < width; ++x) {
      std::size_t bit = x * bits;
      out[x] = static_cast<std::uint8_t>((line[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1));
    }
  }
}

// Appends one plane's scan line, run-length encoded.
void EncodeRuns(const std::vector<std::uint8_t>& plane, std::vector<std::uint8_t>& out) {
  for (std::size_t i = 0; i < plane.size();) {
    std::uint8_t value = plane[i];
    std::size_t count = 1;
    while (i + count < plane.size() && count < kMaxRun && plane[i + count] == value) ++count;
    if (count > 1 || value >= kRunFlag) out.push_back(static_cast<std::uint8_t>(kRunFlag | count));
    out.push_back(value);
    i += count;
  }
}

// The 128-byte header of a version 5, run-length encoded, 8-bit file: 1 plane for a paletted image (its
// first 16 colours in the header too), 3 for true colour; lines of an even number of bytes.
std::vector<std::uint8_t> WrittenHeader(const Image& image) {
  std::vector<std::uint8_t> file(kHeaderSize, 0);
  file[kManufacturerOffset] = kManufacturer;
  file[kVersionOffset] = kVersionWithVgaPalette;
  file[kEncodingOffset] = 1;
  file[kBitsPerPixelOffset] = 8;
  PutLe16(file, kXMaxOffset, static_cast<std::uint16_t>(image.width - 1));  // xmin and ymin stay 0
  PutLe16(file, kYMaxOffset, static_cast<std::uint16_t>(image.height - 1));
  PutLe16(file, kHDpiOffset, kDotsPerInch);
  PutLe16(file, kVDpiOffset, kDotsPerInch);
  for (std::size_t i = 0; i < std::min<std::size_t>(image.palette.size(), 16); ++i) {
    Rgb color = image.palette[i];
    file[kHeaderPaletteOffset + 3 * i] = color.red;
    file[kHeaderPaletteOffset + 3 * i + 1] = color.green;
    file[kHeaderPaletteOffset + 3 * i + 2] = color.blue;
  }
  file[kPlanesOffset] = image.IsPaletted() ? 1 : 3;
  PutLe16(file, kBytesPerLineOffset, static_cast<std::uint16_t>((image.width + 1) / 2 * 2));
  PutLe16(file, kPaletteInfoOffset, 1);
  return file;
}

}  // namespace

FileHeader PcxFileHeader(std::span<const std::uint8_t> start, std::uint64_t fileSize) {
  ByteReader in(start, kFormat);
  Header header = ReadHeader(in);
  CheckImageSize(header.width, header.height, kFormat);
  std::uint64_t dataEnd = fileSize;
  if (header.bitsPerPixel == 8 && header.planes == 1) dataEnd = fileSize < kVgaPaletteSize ? 0 : fileSize - kVgaPaletteSize;
  CheckDataSize(header, header.bytesPerLine * header.planes, dataEnd < kHeaderSize ? 0 : dataEnd - kHeaderSize);
  return FileHeader{{header.width, header.height}, fileSize};
}

Image DecodePcx(std::span<const std::uint8_t> file) {
  ByteReader headerReader(file, kFormat);
  Header header = ReadHeader(headerReader);
  CheckImageSize(header.width, header.height, kFormat);
  Image image;
  image.width = static_cast<std::int32_t>(header.width);
  image.height = static_cast<std::int32_t>(header.height);
  std::size_t dataEnd = file.size();
  if (header.bitsPerPixel == 8 && header.planes == 1) {
    image.palette = VgaPalette(file);
    dataEnd -= kVgaPaletteSize;
  } else if (header.bitsPerPixel < 8) {
    image.palette = HeaderPalette(file, header);
  }
  std::vector<std::uint8_t> line(header.bytesPerLine * header.planes);
  CheckDataSize(header, line.size(), dataEnd < kHeaderSize ? 0 : dataEnd - kHeaderSize);
  // Every scan line is read once before the picture is allocated, so that data that ends early costs
  // no picture.
  ByteReader in(file.first(dataEnd), kFormat);
  in.Seek(kHeaderSize, "image data");
  for (std::int64_t y = 0; y < header.height; ++y) ReadScanLine(in, header, y, line);
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * (image.IsPaletted() ? 1 : 3);
  image.pixels.resize(rowBytes * static_cast<std::size_t>(image.height));
  in.Seek(kHeaderSize, "image data");
  for (std::int64_t y = 0; y < header.height; ++y) {
    ReadScanLine(in, header, y, line);
    ConvertScanLine(line, header, image.pixels.data() + static_cast<std::size_t>(y) * rowBytes);
  }
  return image;
}

std::vector<std::uint8_t> EncodePcx(const Image& image) {
  CheckEncodableSize(image.width, image.height, kFormat);
  const bool paletted = image.IsPaletted();
  const std::size_t width = static_cast<std::size_t>(image.width);
  const std::size_t count = width * static_cast<std::size_t>(image.height);
  if (image.palette.size() > 256 || image.pixels.size() != count * (paletted ? 1 : 3)) {
    Raise(kErrInvalidCall, "PCX: the image's palette or pixel count does not match its size");
  }
  if (image.width > kMaxWrittenWidth || image.height > kMaxHeight) {
    RaiseInvalidPicture(kFormat, "image size " + std::to_string(image.width) + " x " +
                                     std::to_string(image.height) + " exceeds the format's " +
                                     std::to_string(kMaxWrittenWidth) + " x " + std::to_string(kMaxHeight));
  }
  std::vector<std::uint8_t> file = WrittenHeader(image);
  const std::size_t planes = paletted ? 1 : 3;
  std::vector<std::uint8_t> plane(GetLe16(file, kBytesPerLineOffset), 0);  // the padding byte stays 0
  for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
    for (std::size_t p = 0; p < planes; ++p) {
      for (std::size_t x = 0; x < width; ++x) plane[x] = image.pixels[(y * width + x) * planes + p];
      EncodeRuns(plane, file);
    }
  }
  if (paletted) {
    file.push_back(kVgaPaletteMarker);
    for (std::size_t i = 0; i < 256; ++i) {
      Rgb color = i < image.palette.size() ? image.palette[i] : Rgb{};
      file.insert(file.end(), {color.red, color.green, color.blue});
    }
  }
  return file;
}

}  // namespace vitrello
