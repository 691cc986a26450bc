// SPDX-License-Identifier: GPL-3.0-or-later
// The PNG decoder against files made by Pillow, ImageMagick and netpbm in every colour type, bit depth
// and interlace, the transparent colour it gives fully transparent pixels, and hostile files.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "codecs/png_codec.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

namespace vitrello {
namespace {

using testing::kImageMagick;
using testing::kPython;
using testing::Over;
using testing::Quote;
using testing::ReadBytes;
using testing::RunOrFail;
using testing::TempDir;
using testing::ToTrueColor;
using testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

// Checks DecodePng from three sides. Command-line tools turn one small master picture into PNG
// files of many kinds, and each decoded picture is compared with what pngtopam reads from the same
// file. Then 4 x 2 pictures with hand-worked results pin down the colour that fully transparent
// pixels take. Last, good files are damaged through the chunk helpers and the error number and
// message are checked. The master files must be written before a command that names them runs, and
// each command overwrites out.png, so a result has to be read before the next command.
constexpr int kWidth = testing::kAlphaMasterWidth;
constexpr int kHeight = testing::kAlphaMasterHeight;

// IHDR's fields after the signature and the chunk's length and type.
constexpr std::size_t kBitDepthOffset = 24;
// The signature takes 8 bytes and the chunk's length and type 8 more, so IHDR's data starts at 16.
// Width and height fill 16 to 23, bit depth is at 24 and colour type at 25.
constexpr std::size_t kColorTypeOffset = 25;
// The compression and filter method bytes lie between, at 26 and 27.
constexpr std::size_t kInterlaceOffset = 28;

// The raster must follow ENDHDR's newline directly. A maxValue above 255 tells readers that each
// sample takes two bytes, high byte first, so it has to agree with what WriteMasters appends.
Bytes PamHeader(int maxValue) {
  std::string header = "P7\nWIDTH " + std::to_string(kWidth) + "\nHEIGHT " + std::to_string(kHeight) +
                       "\nDEPTH 4\nMAXVAL " + std::to_string(maxValue) + "\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  return Bytes(header.begin(), header.end());
}

// Same rule for the sample size as in PamHeader, but P6 has three samples a pixel and no room for
// alpha.
Bytes PpmHeader(int maxValue) {
  std::string header =
      "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n" + std::to_string(maxValue) + "\n";
  return Bytes(header.begin(), header.end());
}

// The master as the tools take it: RGBA and RGB PAM files, their 16-bit forms (each level x 257 plus a
// little, so that rounding to 8 bits matters), and raw RGBA bytes for Pillow.
void WriteMasters(const TempDir& dir) {
  Bytes rgba = testing::AlphaMasterRgba();
  Bytes pam = PamHeader(255);
  Bytes pam16 = PamHeader(65535);
  Bytes ppm = PpmHeader(255);
  Bytes ppm16 = PpmHeader(65535);
  // Here i counts samples, not pixels, so i % 4 is the channel and 3 is alpha.
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    pam.push_back(rgba[i]);
    // The addition is 0 to 128, less than half of 257, so rounding gives the old level back while
    // taking the high byte may not. Level 200 plus 100 is 51500: 51500 / 257 rounds to 200, but
    // 51500 >> 8 is 201. Level 255 gets nothing added, as 255 * 257 is already 65535 and more
    // would wrap. Alpha is treated alike, so a transparent pixel can hold a small 16-bit alpha
    // that still rounds to 0.
    auto wide = static_cast<std::uint16_t>(rgba[i] * 257 + (rgba[i] < 255 ? (i * 37) % 129 : 0));
    pam16.insert(pam16.end(), {static_cast<std::uint8_t>(wide >> 8), static_cast<std::uint8_t>(wide)});
    // The PPM files take no alpha; this has to stand after the PAM appends, which do.
    if (i % 4 == 3) continue;
    ppm.push_back(rgba[i]);
    ppm16.insert(ppm16.end(), {static_cast<std::uint8_t>(wide >> 8), static_cast<std::uint8_t>(wide)});
  }
  WriteBytes(dir.File("master.pam"), pam);
  WriteBytes(dir.File("master16.pam"), pam16);
  WriteBytes(dir.File("master.ppm"), ppm);
  WriteBytes(dir.File("master16.ppm"), ppm16);
  WriteBytes(dir.File("master.rgba"), rgba);
}

// A command line with the masters' and the output's names filled in.
std::string FillIn(std::string command, const TempDir& dir) {
  // The closing brace is part of each token, so {rgb} does not match inside {rgba} or {rgb16} and
  // the order of the pairs is free.
  for (auto [token, name] : {std::pair<std::string, std::string>{"{rgba16}", "master16.pam"},
                             {"{rgb16}", "master16.ppm"},
                             {"{rgba}", "master.pam"},
                             {"{rgb}", "master.ppm"},
                             {"{raw}", "master.rgba"},
                             {"{out}", "out.png"}}) {
    // A token may occur several times or not at all; a command without tokens comes back
    // unchanged.
    for (std::size_t at = command.find(token); at != std::string::npos; at = command.find(token, at)) {
      std::string path = Quote(dir.File(name));
      command.replace(at, token.size(), path);
      // The search goes on behind the inserted path, so text within the path is not taken for a
      // token.
      at += path.size();
    }
  }
  return command;
}

// The file as netpbm's pngtopam reads it, as red, green, blue, alpha of 8 bits each, every sample
// rounded to the nearest 8-bit level.
Bytes NetpbmRgba(const std::string& path) {
  // The string holds the text header and then binary samples, so it may contain zero bytes.
  std::string pam = RunOrFail("pngtopam -alphapam " + Quote(path));
  std::istringstream header(pam);
  std::map<std::string, std::string> fields;
  // Reading stops at ENDHDR, before the binary part. Lines without a space, such as the leading
  // P7, give no field.
  for (std::string line; std::getline(header, line) && line != "ENDHDR";) {
    std::size_t space = line.find(' ');
    if (space != std::string::npos) fields[line.substr(0, space)] = line.substr(space + 1);
  }
  // The raster starts right after this marker, which is 7 bytes long. The first match is the
  // header's own, since the samples come later.
  std::size_t at = pam.find("ENDHDR\n") + 7;
  // A field the header lacks would be an empty string here, on which std::stoi throws, so
  // unexpected output ends the test.
  const int depth = std::stoi(fields["DEPTH"]);
  const int maxValue = std::stoi(fields["MAXVAL"]);
  const std::size_t sampleBytes = maxValue > 255 ? 2 : 1;
  Bytes rgba;
  for (std::size_t i = 0; i < std::size_t{kWidth} * kHeight; ++i) {
    // Alpha starts at the maximum, so a tuple of three samples comes out opaque.
    std::array<int, 4> tuple{0, 0, 0, maxValue};
    for (int c = 0; c < depth; ++c, at += sampleBytes) {
      // Going through unsigned char keeps bytes above 127 from turning negative where char is
      // signed. The call to at() throws if the raster is shorter than the header promised.
      auto byte = [&](std::size_t k) { return static_cast<unsigned char>(pam.at(at + k)); };
      tuple[static_cast<std::size_t>(c)] = sampleBytes == 2 ? byte(0) << 8 | byte(1) : byte(0);
    }
    // Depth 1 is grey and depth 2 is grey with alpha. The grey level is copied to all three
    // colours, and the second sample, read into the green place, moves to alpha.
    if (depth <= 2) tuple = {tuple[0], tuple[0], tuple[0], depth == 2 ? tuple[1] : maxValue};
    // Adding half of maxValue before the division rounds to nearest. With maxValue 15, sample 7
    // gives (1785 + 7) / 15 = 119; with 65535, sample 51500 gives 200, the level WriteMasters
    // started from.
    for (int sample : tuple) rgba.push_back(static_cast<std::uint8_t>((sample * 255 + maxValue / 2) / maxValue));
  }
  return rgba;
}

// Pillow with the master as `im`; `script` saves it to sys.argv[2].
std::string Pillow(const std::string& script) { return testing::PillowOnAlphaMaster(script); }

// The reference is read from the very file the decoder gets, not from the master, so what a tool
// loses in quantizing or turning to grey does not count against the decoder.
TEST(PngDecode, ReadsTheFilesOfOtherToolsWithTheirPixels) {
  // The form the decoder must return: a palette taken from the file, a palette of all grey levels
  // of the bit depth, or three bytes a pixel without a palette. Grey files with tRNS or an alpha
  // channel are expected as true colour.
  enum Kind { kPalette, kGreyRamp, kTrueColor };
  struct Case {
    const char* name;
    std::string command;
    int bitDepth;
    int colorType;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    bool interlaced;
    Kind kind;
  };
  const std::string im = std::string(kImageMagick) + " ";
  // Depth, colour type and interlace are what the tool must have written. They guard against a
  // tool choosing another format, which would leave the intended one untested. In the partial
  // alpha case, four alpha values are given for five colours; PNG treats entries beyond the tRNS
  // data as opaque.
  const std::vector<Case> cases{
      // Pillow
      {"Pillow RGBA", Pillow("im.save(sys.argv[2])"), 8, 6, false, kTrueColor},
      {"Pillow RGB", Pillow("im.convert('RGB').save(sys.argv[2])"), 8, 2, false, kTrueColor},
      {"Pillow RGB with tRNS", Pillow("im.convert('RGB').save(sys.argv[2], transparency=(250, 240, 10))"), 8, 2, false,
       kTrueColor},
      {"Pillow grey", Pillow("im.convert('L').save(sys.argv[2])"), 8, 0, false, kGreyRamp},
      {"Pillow grey with tRNS", Pillow("im.convert('L').save(sys.argv[2], transparency=93)"), 8, 0, false, kTrueColor},
      {"Pillow grey + alpha", Pillow("im.convert('LA').save(sys.argv[2])"), 8, 4, false, kTrueColor},
      {"Pillow 1-bit", Pillow("im.convert('1').save(sys.argv[2])"), 1, 0, false, kGreyRamp},
      {"Pillow 16-bit grey",
       Pillow("im.convert('L').convert('I').point(lambda v: v * 257 + 100)"
              ".save(sys.argv[2])"),
       16, 0, false, kGreyRamp},
      {"Pillow 8-bit palette", Pillow("im.convert('RGB').quantize(5).save(sys.argv[2], bits=8)"), 8, 3, false,
       kPalette},
      {"Pillow 4-bit palette with one transparent index",
       Pillow("im.convert('RGB').quantize(5).save(sys.argv[2], bits=4, transparency=2)"), 4, 3, false, kPalette},
      {"Pillow 2-bit palette", Pillow("im.convert('RGB').quantize(4).save(sys.argv[2], bits=2)"), 2, 3, false,
       kPalette},
      {"Pillow 1-bit palette", Pillow("im.convert('RGB').quantize(2).save(sys.argv[2], bits=1)"), 1, 3, false,
       kPalette},
      {"Pillow palette with partial alpha",
       Pillow("p = im.convert('RGB').quantize(5)\np.save(sys.argv[2], transparency=bytes([0, 128, 255, 64]))"), 4, 3,
       false, kPalette},
      // ImageMagick
      {"ImageMagick RGBA", im + "{rgba} PNG32:{out}", 8, 6, false, kTrueColor},
      {"ImageMagick RGBA interlaced", im + "{rgba} -interlace PNG PNG32:{out}", 8, 6, true, kTrueColor},
      {"ImageMagick RGB", im + "{rgb} PNG24:{out}", 8, 2, false, kTrueColor},
      {"ImageMagick 16-bit RGB", im + "{rgb16} PNG48:{out}", 16, 2, false, kTrueColor},
      {"ImageMagick 16-bit RGBA", im + "{rgba16} PNG64:{out}", 16, 6, false, kTrueColor},
      {"ImageMagick 16-bit RGBA interlaced", im + "{rgba16} -interlace PNG PNG64:{out}", 16, 6, true, kTrueColor},
      {"ImageMagick palette with tRNS", im + "{rgba} PNG8:{out}", 8, 3, false, kPalette},
      {"ImageMagick palette interlaced", im + "{rgb} -interlace PNG PNG8:{out}", 8, 3, true, kPalette},
      {"ImageMagick 16-bit grey", im + "{rgb16} -colorspace Gray -depth 16 PNG:{out}", 16, 0, false, kGreyRamp},
      {"ImageMagick 16-bit grey + alpha", im + "{rgba16} -colorspace Gray -define png:color-type=4 -depth 16 PNG:{out}",
       16, 4, false, kTrueColor},
      {"ImageMagick 2-bit grey", im + "{rgb} -colorspace Gray -depth 2 -define png:bit-depth=2 PNG:{out}", 2, 0, false,
       kGreyRamp},
      // netpbm
      {"pnmtopng 4-bit palette", "pnmtopng {rgb} > {out}", 4, 3, false, kPalette},
      {"pnmtopng interlaced palette", "pnmtopng -interlace {rgb} > {out}", 4, 3, true, kPalette},
      {"pnmtopng palette with a transparent colour", "pnmtopng -transparent=rgb:fa/f0/0a {rgb} > {out}", 4, 3, false,
       kPalette},
      {"pnmtopng RGB", "pnmtopng -force {rgb} > {out}", 8, 2, false, kTrueColor},
      {"pnmtopng interlaced RGB", "pnmtopng -force -interlace {rgb} > {out}", 8, 2, true, kTrueColor},
      {"pnmtopng RGB with a transparent colour", "pnmtopng -force -transparent=rgb:fa/f0/0a {rgb} > {out}", 8, 2, false,
       kTrueColor},
      {"pnmtopng 16-bit RGB", "pnmtopng {rgb16} > {out}", 16, 2, false, kTrueColor},
      {"pamtopng RGBA", "pamtopng {rgba} > {out}", 8, 6, false, kTrueColor},
      {"pamtopng interlaced 16-bit RGBA", "pamtopng -interlace {rgba16} > {out}", 16, 6, true, kTrueColor},
      {"pnmtopng 4-bit grey", "ppmtopgm {rgb} | pnmdepth 15 | pnmtopng -force > {out}", 4, 0, false, kGreyRamp},
  };
  TempDir dir;
  // Written once for all cases; the commands only read these files.
  WriteMasters(dir);
  // Each case checked in a function of its own, so that a failed assertion ends only that case.
  auto check = [&](const Case& c) {
    RunOrFail(FillIn(c.command, dir));
    std::string path = dir.File("out.png");
    Bytes file = ReadBytes(path);
    // The three header bytes below are indexed without a bounds check, so a shorter file must stop
    // the case here.
    ASSERT_GT(file.size(), kInterlaceOffset);
    EXPECT_EQ(file[kBitDepthOffset], c.bitDepth);
    EXPECT_EQ(file[kColorTypeOffset], c.colorType);
    EXPECT_EQ(file[kInterlaceOffset], c.interlaced ? 1 : 0);

    Image decoded = DecodePng(file);
    ASSERT_EQ(decoded.width, kWidth);
    ASSERT_EQ(decoded.height, kHeight);
    // Checked before ToTrueColor, which evens out the difference between the two forms.
    EXPECT_EQ(decoded.IsPaletted(), c.kind != kTrueColor);
    if (c.kind == kGreyRamp) {
      // A 2-bit file needs 4 greys and a 4-bit file 16. A 16-bit file is held to 256, because
      // indices are single bytes.
      EXPECT_EQ(decoded.palette.size(), std::size_t{1} << std::min(c.bitDepth, 8));
    }
    Image shown = ToTrueColor(decoded);
    Bytes reference = NetpbmRgba(path);
    ASSERT_EQ(reference.size(), std::size_t{kWidth} * kHeight * 4);
    // Every fully transparent pixel takes one colour; the others are composited onto it.
    const std::size_t count = std::size_t{kWidth} * kHeight;
    auto got = [&](std::size_t i) {
      return Rgb{shown.pixels[3 * i], shown.pixels[3 * i + 1], shown.pixels[3 * i + 2]};
    };
    std::optional<Rgb> transparent;
    // First pass: the first fully transparent pixel sets the colour and the others must match it.
    // Any colour is accepted here, and the second pass needs it before it can work out partly
    // transparent pixels.
    for (std::size_t i = 0; i < count; ++i) {
      if (reference[4 * i + 3] != 0) continue;
      if (!transparent) transparent = got(i);
      ASSERT_EQ(got(i), *transparent) << "pixel " << i;
    }
    for (std::size_t i = 0; i < count; ++i) {
      int alpha = reference[4 * i + 3];
      if (alpha == 0) continue;
      // A partly transparent pixel can only be checked if the colour under it is known, and that
      // is learned from a fully transparent pixel of the same file.
      ASSERT_TRUE(alpha == 255 || transparent) << "every file with alpha has fully transparent pixels";
      // Black is used only when the file has no fully transparent pixel, and then the line above
      // has let through opaque pixels alone.
      Rgb under = transparent.value_or(Rgb{});
      Rgb want{Over(reference[4 * i], alpha, under.red), Over(reference[4 * i + 1], alpha, under.green),
               Over(reference[4 * i + 2], alpha, under.blue)};
      ASSERT_EQ(got(i), want) << "pixel " << i << " alpha " << alpha;
    }
  };
  for (const Case& c : cases) {
    // The trace lives for one turn of the loop and puts the case's name on its failures.
    SCOPED_TRACE(c.name);
    check(c);
  }
}

// A 4 x 2 picture that Pillow writes from `pixels` (red, green, blue, alpha each) with `script`, where
// `im` is the RGBA picture; decoded.
Image PillowPicture(const TempDir& dir, const std::vector<int>& pixels, const std::string& script) {
  // Python accepts the comma after the last number. The picture needs exactly 4 * 2 * 4 = 32
  // values, or frombytes raises an error.
  std::string list;
  for (int value : pixels) list += std::to_string(value) + ",";
  // The output path is the only argument after the code, so scripts here save to sys.argv[1],
  // while those given to Pillow() use sys.argv[2].
  RunOrFail(std::string(kPython) + " -c " +
            Quote("import sys\nfrom PIL import Image\nim = Image.frombytes('RGBA', (4, 2), bytes([" + list + "]))\n" +
                  script) +
            " " + Quote(dir.File("small.png")));
  return DecodePng(ReadBytes(dir.File("small.png")));
}

// The expected bytes are worked out by hand, so this test does not depend on the Over helper or on
// netpbm.
TEST(PngDecode, FullyTransparentPixelsTakeOneColourThatNoVisiblePixelHas) {
  TempDir dir;
  // The file's own colour for them, (10, 20, 30), is used nowhere else.
  Image agreed = PillowPicture(dir, {10, 20, 30, 0, 10, 20, 30, 0,   0,  0,  0,  255, 200, 10, 10, 255,
                                     10, 20, 30, 0, 50, 60, 70, 128, 10, 20, 30, 0,   10,  20, 30, 0},
                               "im.save(sys.argv[1])");
  // The half transparent pixel lies over the kept colour: red is (50 * 128 + 10 * 127) / 255,
  // about 30, and green and blue come to 40 and 50 in the same way.
  EXPECT_EQ(agreed.pixels,
            (Bytes{10, 20, 30, 10, 20, 30, 0, 0, 0, 200, 10, 10, 10, 20, 30, 30, 40, 50, 10, 20, 30, 10, 20, 30}));
  // Transparent black, and black in the picture: white, and the half transparent pixel over white.
  Image black = PillowPicture(dir, {0, 0, 0, 0, 0,  0,  0,  0,   0, 0, 0, 255, 200, 10, 10, 255,
                                    0, 0, 0, 0, 50, 60, 70, 128, 0, 0, 0, 0,   0,   0,  0,  0},
                              "im.save(sys.argv[1])");
  // Over white, red is (50 * 128 + 255 * 127) / 255, about 152. Had black been kept, the
  // transparent pixels would look the same as the opaque black one.
  EXPECT_EQ(black.pixels, (Bytes{255, 255, 255, 255, 255, 255, 0,   0,   0,   200, 10,  10,
                                 255, 255, 255, 152, 157, 162, 255, 255, 255, 255, 255, 255}));
  // A palette whose two fully transparent entries differ: both become white, the half transparent one
  // is composited onto white, and the indices stay.
  Image palette = PillowPicture(dir, {1, 1, 1, 0, 2, 2, 2, 0, 200, 0, 0, 255, 0, 0, 200, 255,
                                      1, 1, 1, 0, 2, 2, 2, 0, 200, 0, 0, 255, 0, 0, 200, 255},
                                "p = im.convert('RGB').quantize(4, method=Image.Quantize.FASTOCTREE)\n"
                                "p.putpalette([1, 1, 1, 2, 2, 2, 200, 0, 0, 0, 0, 200])\n"
                                "p.putdata([0, 1, 2, 3, 0, 1, 2, 3])\n"
                                "p.save(sys.argv[1], transparency=bytes([0, 0, 255, 128]))");
  // Without a palette the pixels would be colour bytes and the comparison of indices below would
  // mean nothing.
  ASSERT_TRUE(palette.IsPaletted());
  // Entries 0 and 1 end up with the same colour but are not merged into one index.
  EXPECT_EQ(palette.pixels, (Bytes{0, 1, 2, 3, 0, 1, 2, 3}));
  // The last entry is (0, 0, 200) at alpha 128 over white: 255 * 127 / 255 = 127 for red and
  // green, and (200 * 128 + 255 * 127) / 255, about 227, for blue.
  EXPECT_EQ(palette.palette, (std::vector<Rgb>{{255, 255, 255}, {255, 255, 255}, {200, 0, 0}, {127, 127, 227}}));
}

// --- Hostile files, made from good ones chunk by chunk. ---

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the polynomial
    // is applied only when the bit shifted out is 1.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// Each byte is widened to 32 bits unsigned before the shift, as a byte promoted to int could reach
// the sign bit at 24. An offset past the end throws.
std::uint32_t GetBe32(const Bytes& file, std::size_t at) {
  return std::uint32_t{file.at(at)} << 24 | std::uint32_t{file.at(at + 1)} << 16 | std::uint32_t{file.at(at + 2)} << 8 |
         file.at(at + 3);
}

// Overwrites four bytes in place, highest first: 12000 is stored as 00 00 2E E0. The vector must
// already be long enough, or at() throws.
void PutBe32(Bytes& file, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    file.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// A chunk as it lies in the file: its length field at `at`, then type, data and CRC.
struct Chunk {
  // An offset into the vector the chunk was found in. It no longer fits once bytes before it are
  // inserted or removed, so Replaced and InsertedBefore look their chunk up afresh.
  std::size_t at;
  std::uint32_t length;
  // Four bytes of length and four of type come first. For IHDR at 8 with length 13, the data
  // starts at 16, the CRC at 29 and the next chunk at 33.
  std::size_t Data() const { return at + 8; }
  std::size_t Crc() const { return at + 8 + length; }
  std::size_t End() const { return at + 12 + length; }
};

// Walks from chunk to chunk by the length fields, starting behind the 8-byte signature, and
// returns the first of the type. The smallest chunk, one without data, takes 12 bytes, so the walk
// stops when fewer are left.
Chunk FindChunk(const Bytes& file, const std::string& type) {
  for (std::size_t at = 8; at + 12 <= file.size();) {
    Chunk chunk{at, GetBe32(file, at)};
    if (std::string(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                    file.begin() + static_cast<std::ptrdiff_t>(at + 8)) == type)
      return chunk;
    at = chunk.End();
  }
  ADD_FAILURE() << "no " << type << " chunk";
  // ADD_FAILURE records the failure but does not return, so the caller still gets an offset to go
  // on with.
  return Chunk{8, 0};
}

// The CRC covers type and data but not the length field, hence the 4 added to both start and size.
// Call it after the last change to the data, with the length the chunk has then.
void FixCrc(Bytes& file, const Chunk& chunk) {
  PutBe32(file, chunk.Crc(), Crc32(file.data() + chunk.at + 4, chunk.length + 4));
}

// Starts with room for the length, appends the type, which must have four characters, and the
// data, then adds room for the CRC.
Bytes MakeChunk(const std::string& type, const Bytes& data) {
  Bytes chunk(4);
  PutBe32(chunk, 0, static_cast<std::uint32_t>(data.size()));
  chunk.insert(chunk.end(), type.begin(), type.end());
  chunk.insert(chunk.end(), data.begin(), data.end());
  chunk.resize(chunk.size() + 4);
  // The chunk stands alone in its vector, so it starts at 0. The CRC comes last because it is
  // taken over the bytes just appended.
  FixCrc(chunk, Chunk{0, static_cast<std::uint32_t>(data.size())});
  return chunk;
}

// Swaps the whole chunk, from length field to CRC, for the given bytes; an empty replacement
// removes it. Only the first chunk of the type is touched.
Bytes Replaced(const Bytes& file, const std::string& type, const Bytes& replacement) {
  Chunk chunk = FindChunk(file, type);
  Bytes out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(chunk.at));
  out.insert(out.end(), replacement.begin(), replacement.end());
  out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(chunk.End()), file.end());
  return out;
}

// The chunk goes in as it is, so it needs its own length and CRC, as MakeChunk gives it.
Bytes InsertedBefore(const Bytes& file, const std::string& type, const Bytes& chunk) {
  Chunk before = FindChunk(file, type);
  Bytes out(file);
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(before.at), chunk.begin(), chunk.end());
  return out;
}

// The file with IHDR's field at `offset` (from the chunk's data) set, its CRC still right.
Bytes WithHeader(Bytes file, std::size_t offset, std::uint32_t value, std::size_t size = 4) {
  // Offsets used here are 0 for width, 4 for height, 8 for bit depth and 9 for colour type; the
  // last two are single bytes and need size 1.
  Chunk header = FindChunk(file, "IHDR");
  if (size == 4) {
    PutBe32(file, header.Data() + offset, value);
  } else {
    file.at(header.Data() + offset) = static_cast<std::uint8_t>(value);
  }
  // With a matching CRC, the decoder has to object to the value itself and not to a damaged chunk.
  FixCrc(file, header);
  return file;
}

Bytes WithBadCrc(Bytes file, const std::string& type) {
  // One flipped bit makes the stored CRC differ from the right one for certain, while the data
  // stays as it was.
  file.at(FindChunk(file, type).Crc()) ^= 0x01;
  return file;
}

// The length must not exceed the file's size.
Bytes Cut(const Bytes& file, std::size_t length) {
  return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
}

// zlib's deflate of `count` zero bytes, made by Python a megabyte at a time.
Bytes DeflatedZeros(std::size_t count) {
  // Working in pieces keeps Python from holding all the zeros at once. The loop ends at exactly
  // zero because the last piece is cut to what is left.
  std::string out =
      RunOrFail(std::string(kPython) + " -c " +
                Quote("import sys, zlib\nz = zlib.compressobj(9)\nleft = " + std::to_string(count) +
                      "\nwhile left:\n  n = min(left, 1 << 20)\n  sys.stdout.buffer.write(z.compress(bytes(n)))\n"
                      "  left -= n\nsys.stdout.buffer.write(z.flush())\n"));
  return Bytes(out.begin(), out.end());
}

std::string InvalidPictureText(const Bytes& file) {
  try {
    DecodePng(file);
  } catch (const RuntimeError& error) {
    // An expectation, not an assertion, so that the message still goes back to the caller when the
    // number is wrong. Other exception types are not caught here and fail the test.
    EXPECT_EQ(error.Number(), kErrInvalidPicture) << error.Text();
    return error.Text();
  }
  ADD_FAILURE() << "decoded without an error";
  return {};
}

// Each file should break one rule and leave the rest in order, so that the message shows which
// check refused it.
TEST(PngDecode, RefusesHostileFiles) {
  TempDir dir;
  WriteMasters(dir);
  RunOrFail(
      FillIn(Pillow("from PIL import PngImagePlugin\ninfo = PngImagePlugin.PngInfo()\ninfo.add_text('Title', 'x')\n"
                    "im.convert('RGB').quantize(5).save(sys.argv[2], transparency=1, pnginfo=info)"),
             dir));
  // Has to be read before the next command writes its own out.png. This file supplies the PLTE,
  // tRNS and tEXt chunks that the cases below damage.
  const Bytes palette = ReadBytes(dir.File("out.png"));
  RunOrFail(FillIn(Pillow("im.save(sys.argv[2])"), dir));
  const Bytes rgba = ReadBytes(dir.File("out.png"));

  const Chunk idat = FindChunk(rgba, "IDAT");
  Bytes damagedDeflate = rgba;
  // The damage starts 4 bytes in, behind the 2-byte zlib header, so it hits the compressed stream
  // itself. The CRC is then set right, or the case would stop at a CRC error.
  for (std::size_t i = idat.Data() + 4; i < idat.Data() + 12; ++i) damagedDeflate[i] ^= 0x5A;
  FixCrc(damagedDeflate, idat);
  // An 8-bit grey picture of 12000 x 12000 in 140 kB: a stream of zero rows that inflates to 144 MB.
  Bytes bomb = WithHeader(WithHeader(WithHeader(WithHeader(palette, 0, 12000), 4, 12000), 8, 8, 1), 9, 0, 1);
  // Both chunks belonged to the palette picture; PNG allows no PLTE in a grey one.
  bomb = Replaced(Replaced(bomb, "tRNS", {}), "PLTE", {});
  // A row is one filter byte and 12000 samples, so 12001 bytes for each of 12000 rows. The stream
  // is complete, which leaves the size as the reason to refuse it.
  bomb = Replaced(bomb, "IDAT", MakeChunk("IDAT", DeflatedZeros(std::size_t{12001} * 12000)));
  const Chunk plte = FindChunk(palette, "PLTE");
  Bytes longChunk = palette;
  // Only the length field changes, so the chunk claims 100 million bytes in a far smaller file.
  PutBe32(longChunk, FindChunk(palette, "tEXt").at, 100000000);

  struct Case {
    const char* name;
    Bytes file;
    const char* text;  // part of the message
  };
  // The cut at 20 falls behind the width, and the one at size - 12 takes off just the empty IEND
  // chunk. 20000 is a permitted width, so that case tests the pixel count. ABCD is critical
  // because its first letter is upper case. The shortened PLTE keeps 6 bytes, two colours, while
  // the pixels still use higher indices.
  const std::vector<Case> cases{
      {"not a PNG", {0x89, 'P', 'N', 'X', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0}, "not a PNG file"},
      {"empty", {}, "not a PNG file"},
      {"cut in the signature", Cut(rgba, 5), "not a PNG file"},
      {"cut in the header", Cut(rgba, 20), "the file ends before its data does"},
      {"cut in the image data", Cut(rgba, idat.Data() + idat.length / 2), "the file ends before its data does"},
      {"cut before the end chunk", Cut(rgba, rgba.size() - 12), "the file ends before its data does"},
      {"bad CRC in the header", WithBadCrc(rgba, "IHDR"), "CRC error"},
      {"bad CRC in the image data", WithBadCrc(rgba, "IDAT"), "CRC error"},
      {"bad CRC in the palette", WithBadCrc(palette, "PLTE"), "CRC error"},
      {"bad CRC in the transparency chunk", WithBadCrc(palette, "tRNS"), "CRC error"},
      {"bad CRC in a text chunk", WithBadCrc(palette, "tEXt"), "CRC error"},
      {"bad CRC in the end chunk", WithBadCrc(rgba, "IEND"), "CRC error"},
      {"wider than 32767", WithHeader(rgba, 0, 40000), "40000 x 7 exceeds the limit"},
      {"more pixels than the limit", WithHeader(WithHeader(rgba, 0, 20000), 4, 20000),
       "20000 x 20000 exceeds the limit"},
      {"a decompression bomb", bomb, "12000 x 12000 exceeds the limit"},
      {"width beyond PNG's range", WithHeader(rgba, 0, 0x80000000u), "exceeds the limit"},
      {"zero width", WithHeader(rgba, 0, 0), "has no pixels"},
      {"bit depth 3", WithHeader(rgba, 8, 3, 1), "Invalid IHDR data"},
      {"colour type 5", WithHeader(rgba, 9, 5, 1), "Invalid IHDR data"},
      {"damaged compressed data", damagedDeflate, "IDAT: invalid"},
      {"too little image data", Replaced(rgba, "IDAT", MakeChunk("IDAT", DeflatedZeros(100))), "Not enough image data"},
      {"an index past the palette",
       Replaced(palette, "PLTE",
                MakeChunk("PLTE", Bytes(palette.begin() + static_cast<std::ptrdiff_t>(plte.Data()),
                                        palette.begin() + static_cast<std::ptrdiff_t>(plte.Data() + 6)))),
       "past the palette of 2 entries"},
      {"a palette picture without a palette", Replaced(palette, "PLTE", {}), "Missing PLTE"},
      {"an unknown critical chunk", InsertedBefore(rgba, "IDAT", MakeChunk("ABCD", {1, 2, 3})),
       "unhandled critical chunk"},
      {"a chunk longer than the file", longChunk, "the file ends before its data does"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = InvalidPictureText(c.file);
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    // A search from the back that may only start at 0 tests for a prefix, so the message has to
    // open with these words.
    EXPECT_EQ(text.rfind("Invalid picture: PNG: ", 0), 0u) << text;
  }
}

}  // namespace
}  // namespace vitrello
