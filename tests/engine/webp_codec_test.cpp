// SPDX-License-Identifier: GPL-3.0-or-later
// The WebP codec against files made by cwebp, img2webp, gif2webp, webpmux and Pillow, decoded beside
// dwebp (an animation's first frame taken out by webpmux) and counted beside Pillow: lossy and lossless,
// with and without alpha, the first frame on its canvas; what the encoder writes, as dwebp and Pillow read
// it; and hostile files, refused from their header where it shows them short.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/byte_file.h"
#include "base/runtime_error.h"
#include "codecs/webp_codec.h"
#include "tests/support/hostile_files.h"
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

// Tests the WebP decoder and encoder against outside tools, on files built while the tests run.
// WriteMasters puts the source pictures into a temporary directory, FillIn turns command templates
// into shell lines that read them, and the result is decoded both by the codec and by dwebp for
// ExpectFlattened to compare. The refusal tests take files from MakeGoodFiles and overwrite header
// fields at fixed byte offsets, so they depend on the chunk order those commands produce. The
// encoder tests go the other way: small pictures spelled out in code are encoded, then read back
// by dwebp, Pillow and the decoder.
constexpr int kWidth = testing::kAlphaMasterWidth;
constexpr int kHeight = testing::kAlphaMasterHeight;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The master as the tools take it: RGBA and RGB PAM files, a 5 x 3 RGB crop of it, and raw RGBA bytes
// for Pillow.
void WriteMasters(const TempDir& dir) {
  // Four bytes a pixel in row order, so in the loop below i / 4 is the pixel and i % 4 == 3 marks
  // its alpha.
  const Bytes rgba = testing::AlphaMasterRgba();
  auto header = [](int width, int height, int depth) {
    // A PAM header is text and the raw samples begin right after the newline behind ENDHDR, so the
    // bytes can simply be appended to it.
    return Text("P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) + "\nDEPTH " +
                std::to_string(depth) + "\nMAXVAL 255\nTUPLTYPE " + (depth == 4 ? "RGB_ALPHA" : "RGB") + "\nENDHDR\n");
  };
  Bytes pam = header(kWidth, kHeight, 4);
  Bytes rgb = header(kWidth, kHeight, 3);
  Bytes small = header(5, 3, 3);
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    pam.push_back(rgba[i]);
    if (i % 4 != 3) rgb.push_back(rgba[i]);
    const std::size_t pixel = i / 4;
    // The crop takes columns 4 to 8 of rows 0 to 2, which gives the 5 x 3 pixels its header
    // declares. Pixel kWidth + 4, for instance, is column 4 of row 1 and becomes the first pixel
    // of the crop's second row. Changing these bounds means changing that header too.
    if (i % 4 != 3 && pixel % kWidth >= 4 && pixel % kWidth < 9 && pixel / kWidth < 3) small.push_back(rgba[i]);
  }
  WriteBytes(dir.File("master.pam"), pam);
  WriteBytes(dir.File("master-rgb.pam"), rgb);
  WriteBytes(dir.File("small.pam"), small);
  WriteBytes(dir.File("master.rgba"), rgba);
}

// A command line with the masters', the helpers' and the output's names filled in.
std::string FillIn(std::string command, const TempDir& dir) {
  // The braces keep a short token such as {a} from matching ordinary letters of a command. A
  // template that uses a new token needs an entry here, or the token reaches the shell as it
  // stands.
  const std::map<std::string, std::string> names{{"{rgba}", "master.pam"}, {"{rgb}", "master-rgb.pam"},
                                                 {"{small}", "small.pam"},  {"{raw}", "master.rgba"},
                                                 {"{gif}", "frames.gif"},   {"{icc}", "profile.icc"},
                                                 {"{a}", "a.webp"},         {"{b}", "b.webp"},
                                                 {"{out}", "out.webp"}};
  for (const auto& [token, name] : names) {
    for (std::size_t at = command.find(token); at != std::string::npos; at = command.find(token, at)) {
      const std::string path = Quote(dir.File(name));
      command.replace(at, token.size(), path);
      // The search goes on behind the inserted path, so text within a path is not taken for a
      // token, while a token used twice in one command, as {rgb} is for img2webp, is still
      // replaced both times.
      at += path.size();
    }
  }
  return command;
}

// Pillow with the master as `im`; `script` saves it to sys.argv[2].
std::string Pillow(const std::string& script) { return testing::PillowOnAlphaMaster(script); }

// A picture as red, green, blue, alpha bytes.
struct Rgba {
  int width = 0;
  int height = 0;
  Bytes samples;
};

// The picture as dwebp decodes it.
Rgba DwebpRgba(const std::string& path) {
  const testing::RgbaImage decoded = testing::DecodeWithDwebp(path);
  Rgba rgba{decoded.width, decoded.height, {}};
  for (const auto& pixel : decoded.pixels) {
    // Flattens the pixels into four consecutive bytes each, the layout that ExpectFlattened and
    // FirstFrameOnCanvas index by 4 * pixel.
    for (int sample : pixel) rgba.samples.push_back(static_cast<std::uint8_t>(sample));
  }
  return rgba;
}

// The first frame of an animation as a browser starts it: decoded by dwebp from what webpmux takes out,
// at the place webpmux -info gives, on a canvas of transparent black.
Rgba FirstFrameOnCanvas(const TempDir& dir, const std::string& path) {
  // webpmux -info prints the canvas size on a line of its own and then a table with one row a
  // frame. Both are picked out of the text, so this depends on the wording and the column order of
  // that output.
  std::istringstream info(RunOrFail("webpmux -info " + Quote(path)));
  Rgba canvas;
  int x = 0;
  int y = 0;
  for (std::string line; std::getline(info, line);) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (line.rfind("Canvas size: ", 0) == 0) std::sscanf(line.c_str(), "Canvas size: %d x %d", &canvas.width, &canvas.height);
    // The row of frame 1 starts with "1:", followed by width, height, alpha, x offset and y
    // offset. Only the offsets are kept, since the frame's size comes from decoding it. For the
    // small frame placed at +4+2 this reads x = 4 and y = 2.
    if (first == "1:") {
      std::string width, height, alpha;
      words >> width >> height >> alpha >> x >> y;
    }
  }
  const std::string frame = dir.File("frame1.webp");
  RunOrFail("webpmux -get frame 1 " + Quote(path) + " -o " + Quote(frame));
  const Rgba decoded = DwebpRgba(frame);
  // Zero in all four samples is transparent black, so whatever the frame leaves uncovered counts
  // as fully transparent in ExpectFlattened.
  canvas.samples.assign(static_cast<std::size_t>(canvas.width) * canvas.height * 4, 0);
  for (int row = 0; row < decoded.height; ++row) {
    // Copies row by row, because the frame may be narrower than the canvas. With the frame at 4,
    // 2, its row 1 starts at canvas pixel 3 * canvas.width + 4. Plain copying is enough, as there
    // is nothing but transparency underneath. The frame must lie within the canvas; nothing is
    // clipped here.
    std::copy_n(decoded.samples.begin() + static_cast<std::ptrdiff_t>(4 * row * decoded.width), 4 * decoded.width,
                canvas.samples.begin() + static_cast<std::ptrdiff_t>(4 * ((y + row) * canvas.width + x)));
  }
  return canvas;
}

// The decoded picture is the reference made opaque: every fully transparent pixel takes one colour (the
// transparent colour, returned), the others are composited onto it.
std::optional<Rgb> ExpectFlattened(const Image& decoded, const Rgba& reference) {
  EXPECT_EQ(decoded.width, reference.width);
  EXPECT_EQ(decoded.height, reference.height);
  const Image shown = ToTrueColor(decoded);
  const std::size_t count = reference.samples.size() / 4;
  // Both loops below index the decoded pixels by the reference's count, so a picture of another
  // size has to stop here. ASSERT macros need a function returning void, hence the recorded
  // failure and the explicit return.
  if (shown.pixels.size() != 3 * count) {
    ADD_FAILURE() << "the picture holds " << shown.pixels.size() << " bytes for " << count << " pixels";
    return std::nullopt;
  }
  auto got = [&](std::size_t i) { return Rgb{shown.pixels[3 * i], shown.pixels[3 * i + 1], shown.pixels[3 * i + 2]}; };
  std::optional<Rgb> transparent;
  // This pass has to come first: the transparent colour is whatever the decoder gave the first
  // pixel of alpha 0, and the second pass needs it as the background of the partly transparent
  // pixels.
  for (std::size_t i = 0; i < count; ++i) {
    if (reference.samples[4 * i + 3] != 0) continue;
    if (!transparent) transparent = got(i);
    EXPECT_EQ(got(i), *transparent) << "pixel " << i;
  }
  // With no pixel of alpha 0 there is no colour to learn from the picture, and a default Rgb
  // serves as the background.
  const Rgb under = transparent.value_or(Rgb{});
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = &reference.samples[4 * i];
    if (p[3] == 0) continue;
    // An opaque pixel has to keep its own colour and a partly transparent one is mixed with the
    // background: 50 at alpha 128 over 10 gives 25.1 + 5.0, so 30.
    const Rgb want{Over(p[0], p[3], under.red), Over(p[1], p[3], under.green), Over(p[2], p[3], under.blue)};
    EXPECT_EQ(got(i), want) << "pixel " << i << " alpha " << int{p[3]};
  }
  return transparent;
}

int PillowFrames(const std::string& path) {
  // Python's print ends the number with a newline, which std::stoi ignores.
  return std::stoi(RunOrFail(std::string(kPython) + " -c " +
                             Quote("import sys\nfrom PIL import Image\nprint(Image.open(sys.argv[1]).n_frames)") +
                             " " + Quote(path)));
}

TEST(WebpDecode, ReadsTheFilesOfOtherToolsWithTheirPixels) {
  struct Case {
    const char* name;
    std::string command;
    // Chooses the reference as well as the expected count: 1 compares with dwebp's reading of the
    // whole file, more with the first frame laid on its canvas.
    int frames;  // 1 for a still picture
  };
  const std::string cwebp = "cwebp -quiet ";
  // The commands run through a shell, so one case may chain several tools with && and leave its
  // intermediate results in {a}, {b}, {gif} or {icc}. The webpmux animation starts with the 5 x 3
  // crop and gets its full-size canvas from the second frame, so there the first frame covers only
  // part of the picture.
  const std::vector<Case> cases{
      {"cwebp lossy", cwebp + "-q 90 {rgb} -o {out}", 1},
      {"cwebp lossy, sharp YUV, strong filter", cwebp + "-q 60 -sharp_yuv -f 100 -sharpness 7 -sns 100 {rgb} -o {out}",
       1},
      {"cwebp lossy with compressed alpha", cwebp + "-q 90 {rgba} -o {out}", 1},
      {"cwebp lossy with raw, filtered alpha", cwebp + "-q 90 -alpha_method 0 -alpha_filter best {rgba} -o {out}", 1},
      {"cwebp lossy with lossy alpha", cwebp + "-q 90 -alpha_q 50 {rgba} -o {out}", 1},
      {"cwebp lossless", cwebp + "-lossless {rgb} -o {out}", 1},
      {"cwebp lossless with alpha", cwebp + "-lossless {rgba} -o {out}", 1},
      {"cwebp lossless with alpha, the colours under it kept", cwebp + "-lossless -exact {rgba} -o {out}", 1},
      {"cwebp near-lossless with alpha", cwebp + "-near_lossless 40 {rgba} -o {out}", 1},
      {"webpmux: an ICC profile before the image (VP8X)",
       "head -c 300 /dev/zero > {icc} && " + cwebp + "-q 80 {rgba} -o {a} && webpmux -set icc {icc} {a} -o {out}", 1},
      {"Pillow lossy with alpha", Pillow("im.save(sys.argv[2], 'WEBP', quality=90)"), 1},
      {"Pillow lossless with alpha", Pillow("im.save(sys.argv[2], 'WEBP', lossless=True)"), 1},
      {"Pillow lossy without alpha", Pillow("im.convert('RGB').save(sys.argv[2], 'WEBP', quality=70)"), 1},
      {"img2webp: two lossless frames", "img2webp -lossless {rgba} {rgb} -o {out}", 2},
      {"img2webp: three lossy frames", "img2webp -lossy -q 80 {rgb} {rgba} -d 50 {rgb} -o {out}", 3},
      {"webpmux: a small lossy first frame at 4, 2",
       cwebp + "-q 90 {small} -o {a} && " + cwebp + "-lossless {rgb} -o {b} && "
               "webpmux -frame {a} +100+4+2 -frame {b} +100+0+0 -loop 0 -o {out}",
       2},
      {"gif2webp of ImageMagick's two frames",
       std::string(kImageMagick) + " {rgb} \\( {rgb} -negate \\) {gif} && gif2webp -quiet {gif} -o {out}", 2},
  };
  TempDir dir;
  WriteMasters(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOrFail(FillIn(c.command, dir));
    // Each case writes the same out.webp over the one before, so a file has to be read before the
    // next command runs.
    const std::string path = dir.File("out.webp");
    const Bytes file = ReadBytes(path);
    const Image decoded = DecodeWebp(file);
    EXPECT_FALSE(decoded.IsPaletted());
    ExpectFlattened(decoded, c.frames == 1 ? DwebpRgba(path) : FirstFrameOnCanvas(dir, path));
    EXPECT_EQ(WebpFrameCount(file), c.frames);
    EXPECT_EQ(PillowFrames(path), c.frames);
    // Given the complete file, the header reader must report the size of the canvas, not that of a
    // smaller first frame, and need exactly as many bytes as the file has.
    const FileHeader header = WebpFileHeader(file, file.size());
    EXPECT_EQ(header.size.width, kWidth);
    EXPECT_EQ(header.size.height, kHeight);
    EXPECT_EQ(header.bytesNeeded, file.size());
  }
}

// A 4 x 2 picture that Pillow writes as a lossless WebP from `pixels` (red, green, blue, alpha each),
// the colours under its transparent pixels kept; decoded.
Image PillowPicture(const TempDir& dir, const std::vector<int>& pixels) {
  // The values become a Python list, where the comma left at the end is allowed. Image.frombytes
  // wants exactly 4 * 2 * 4 = 32 of them and raises an error for any other number.
  std::string list;
  for (int value : pixels) list += std::to_string(value) + ",";
  RunOrFail(std::string(kPython) + " -c " +
            Quote("import sys\nfrom PIL import Image\nim = Image.frombytes('RGBA', (4, 2), bytes([" + list +
                  "]))\nim.save(sys.argv[1], 'WEBP', lossless=True, exact=True)") +
            " " + Quote(dir.File("small.webp")));
  return DecodeWebp(ReadBytes(dir.File("small.webp")));
}

TEST(WebpDecode, FullyTransparentPixelsTakeOneColourThatNoVisiblePixelHas) {
  TempDir dir;
  // The file's own colour for them, (10, 20, 30), is used nowhere else.
  Image agreed = PillowPicture(dir, {10, 20, 30, 0, 10, 20, 30, 0,   0,  0,  0,  255, 200, 10, 10, 255,
                                     10, 20, 30, 0, 50, 60, 70, 128, 10, 20, 30, 0,   10,  20, 30, 0});
  // The transparent pixels keep (10, 20, 30), and the pixel (50, 60, 70) at alpha 128 is mixed
  // with it: 60 * 128 / 255 + 20 * 127 / 255 is 30.1 + 10.0, so its green is 40.
  EXPECT_EQ(agreed.pixels,
            (Bytes{10, 20, 30, 10, 20, 30, 0, 0, 0, 200, 10, 10, 10, 20, 30, 30, 40, 50, 10, 20, 30, 10, 20, 30}));
  // Transparent black, and black in the picture: white, and the half transparent pixel over white.
  Image black = PillowPicture(dir, {0, 0, 0, 0, 0,  0,  0,  0,   0, 0, 0, 255, 200, 10, 10, 255,
                                    0, 0, 0, 0, 50, 60, 70, 128, 0, 0, 0, 0,   0,   0,  0,  0});
  // Black cannot stand for transparency here, because the opaque third pixel would then look
  // transparent too. Over white, the red of the half transparent pixel is 50 * 128 / 255 + 255 *
  // 127 / 255 = 25.1 + 127, so 152.
  EXPECT_EQ(black.pixels, (Bytes{255, 255, 255, 255, 255, 255, 0,   0,   0,   200, 10,  10,
                                 255, 255, 255, 152, 157, 162, 255, 255, 255, 255, 255, 255}));
}

// --- Hostile files, made from good ones. ---

void PutLe(Bytes& file, std::size_t at, std::uint32_t value, std::size_t size = 4) {
  // Writes the low `size` bytes, lowest first: 40 in 3 bytes becomes 28 00 00 in hexadecimal. The
  // size may be 4 at most, since shifting a 32-bit value by 32 is undefined. An offset past the
  // end throws from at() instead of writing outside the file.
  for (std::size_t i = 0; i < size; ++i) file.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

// The file cut to `length` bytes, its RIFF size and its first chunk's size made to fit.
Bytes CutWithSizes(const Bytes& file, std::size_t length) {
  Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
  // The RIFF size counts what follows byte 8 and the first chunk's size what follows byte 20, so a
  // cut to 60 bytes stores 52 and 40. With both fitting, the file passes as complete and the
  // refusal has to come from the picture data. The length must be at least 20, or the second
  // subtraction wraps round, and no more than the file holds.
  PutLe(cut, 4, static_cast<std::uint32_t>(length - 8));
  PutLe(cut, 16, static_cast<std::uint32_t>(length - 20));
  return cut;
}

// The simple lossy file with the width and height its frame header declares.
Bytes LossySized(Bytes file, std::uint16_t width, std::uint16_t height) {
  // The frame data start at byte 20, behind the 12-byte RIFF header and the 8-byte chunk header. A
  // frame tag and a start code of 3 bytes each come first, which puts the width at 26 and the
  // height at 28. Each side has 14 bits, with a scaling factor in the 2 bits above, so 16383 is
  // the largest value to pass.
  PutLe(file, 26, width, 2);
  PutLe(file, 28, height, 2);
  return file;
}

// The simple lossless file with the width and height its header declares.
Bytes LosslessSized(Bytes file, std::uint32_t width, std::uint32_t height) {
  const std::uint32_t sides = GetLe32(file, 21);
  // Behind the signature at byte 20, one 32-bit word holds width - 1 in its low 14 bits, height -
  // 1 in the next 14, and the alpha flag and version in the top 4, which the mask keeps. A side of
  // 16384 is stored as 16383 and just fits; a side of 0 would wrap round and spill into the other
  // fields.
  PutLe(file, 21, (sides & 0xF0000000u) | (width - 1) | ((height - 1) << 14));
  return file;
}

// The extended file with the canvas its VP8X chunk declares.
Bytes CanvasSized(Bytes file, std::uint32_t width, std::uint32_t height) {
  // The VP8X data start at byte 20 with 4 bytes of flags and reserved bits. The canvas sides
  // follow as 24-bit values, each stored less one, so a width of 300 is written as 299.
  PutLe(file, 24, width - 1, 3);
  PutLe(file, 27, height - 1, 3);
  return file;
}

// Unaltered files from which the hostile ones are derived. The helpers above take or make copies,
// so one set serves any number of cases.
struct GoodFiles {
  Bytes lossy;     // "VP8 " first
  Bytes lossless;  // "VP8L" first
  Bytes extended;  // VP8X, ALPH, VP8
  Bytes animated;  // VP8X, ANIM, two ANMF frames
};

GoodFiles MakeGoodFiles(const TempDir& dir) {
  WriteMasters(dir);
  GoodFiles files;
  // Reads the result at once, because the next command writes to the same out.webp.
  auto made = [&](const std::string& command) {
    RunOrFail(FillIn(command, dir));
    return ReadBytes(dir.File("out.webp"));
  };
  files.lossy = made("cwebp -quiet -q 90 {rgb} -o {out}");
  files.lossless = made("cwebp -quiet -lossless {rgb} -o {out}");
  files.extended = made("cwebp -quiet -q 90 {rgba} -o {out}");
  files.animated = made("img2webp -lossless {rgba} {rgb} -o {out}");
  return files;
}

TEST(WebpDecode, RefusesHostileFiles) {
  TempDir dir;
  const GoodFiles good = MakeGoodFiles(dir);
  // The offsets used below hold only for this layout, so it is checked first: VP8X is the chunk at
  // byte 12 and takes 8 + 10 bytes, which puts ANIM at 30. A tool that ordered its chunks
  // differently would fail here and not in some puzzling later case.
  ASSERT_EQ(std::string(good.extended.begin() + 12, good.extended.begin() + 16), "VP8X");
  ASSERT_EQ(std::string(good.animated.begin() + 30, good.animated.begin() + 34), "ANIM");
  Bytes noChunk(good.lossy.begin(), good.lossy.begin() + 16);
  // The 16 bytes end after the first chunk's name. A RIFF size of 8 covers "WEBP" and that name,
  // so the file is as long as it says but has no complete chunk header.
  PutLe(noChunk, 4, 8);
  Bytes pastRiff = good.lossless;
  // The chunk's data start at byte 20, so a size equal to the whole file's makes them end 20 bytes
  // behind it.
  PutLe(pastRiff, 16, static_cast<std::uint32_t>(good.lossless.size()));
  Bytes shortVp8x = good.extended;
  PutLe(shortVp8x, 16, 4);
  Bytes badSignature = good.lossless;
  // A lossless picture's data must begin with the byte 0x2F.
  badSignature[20] = 0x2E;
  Bytes frameOffCanvas = good.animated;  // the first ANMF's X / 2, past the canvas
  // The RIFF header takes 12 bytes, the VP8X chunk 8 + 10 and the ANIM chunk 8 + 6, so the first
  // ANMF chunk starts at byte 44. Its data start 8 bytes later with the x offset, stored halved in
  // 3 bytes: the 40 written below means column 80.
  const std::size_t anmf = 12 + 18 + 8 + 6;
  ASSERT_EQ(std::string(frameOffCanvas.begin() + static_cast<std::ptrdiff_t>(anmf),
                        frameOffCanvas.begin() + static_cast<std::ptrdiff_t>(anmf + 4)),
            "ANMF");
  PutLe(frameOffCanvas, anmf + 8, 40, 3);
  Bytes stillCalledAnimated = good.extended;
  // Bit 0x02 of the VP8X flags announces an animation, yet the file has neither an ANIM nor an
  // ANMF chunk.
  stillCalledAnimated[20] |= 0x02;

  struct Case {
    const char* name;
    Bytes file;
    const char* text;  // part of the message
  };
  // The expected text shows which check has to refuse the file. A lossy picture of 16383 x 16383
  // fails on its size alone, while 16383 x 8000 is within the limit and fails because the data are
  // too few for it.
  const std::vector<Case> cases{
      {"empty", {}, "not a WebP file"},
      {"a RIFF file of another kind", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a WebP file"},
      {"cut in the RIFF header", Bytes(good.lossy.begin(), good.lossy.begin() + 10), "not a WebP file"},
      {"cut short", Bytes(good.lossy.begin(), good.lossy.end() - 20), "the file ends at byte"},
      {"a RIFF chunk holding no chunk", noChunk, "holds no chunk"},
      {"an image chunk past the RIFF chunk", pastRiff, "runs past the end of the RIFF chunk"},
      {"a VP8X chunk too short", shortVp8x, "the VP8X chunk holds 4 bytes, not 10"},
      {"a canvas past the limit", CanvasSized(good.extended, 20000, 20000), "20000 x 20000 exceeds the limit"},
      {"a lossless picture past the limit", LosslessSized(good.lossless, 16384, 16384),
       "16384 x 16384 exceeds the limit"},
      {"a lossy picture past the limit", LossySized(good.lossy, 16383, 16383), "16383 x 16383 exceeds the limit"},
      {"a lossy picture of no pixels", LossySized(good.lossy, 0, 7), "has no pixels"},
      {"lossy data too short for their picture", LossySized(good.lossy, 16383, 8000),
       "cannot hold the modes of its 16383 x 8000 pixels"},
      {"a canvas larger than its picture", CanvasSized(good.extended, 300, 200), "cannot be decoded"},
      {"lossy data cut short, the sizes fitted", CutWithSizes(good.lossy, good.lossy.size() / 2), "the picture"},
      {"a lossless header without its signature", badSignature, "cannot be decoded"},
      {"lossless data cut short, the sizes fitted", CutWithSizes(good.lossless, 40), "cannot be decoded"},
      {"a first frame past the canvas", frameOffCanvas, "demuxer cannot take the animation's chunks apart"},
      {"a still picture flagged as an animation", stillCalledAnimated, "the animation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    EXPECT_EQ(testing::ErrorNumberOf([&] { DecodeWebp(c.file); }, &text), kErrInvalidPicture) << text;
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    // rfind with position 0 can match only at the start of the text, so this checks the prefix;
    // the line above accepts its part of the message anywhere.
    EXPECT_EQ(text.rfind("Invalid picture: WebP: ", 0), 0u) << text;
  }
}

// Small files that declare the largest pictures that open and hold almost none of them.
std::vector<testing::HostileFile> LargePicturesWithoutTheirData() {
  TempDir dir;
  const GoodFiles good = MakeGoodFiles(dir);
  // The files are held in memory, so they outlive the temporary directory, which goes when this
  // function returns.
  return {
      {"a lossy picture of 8192 x 16383 in a short first partition", LossySized(good.lossy, 8192, 16383),
       "cannot hold the modes of its 8192 x 16383 pixels"},
      {"a lossless picture of 16384 x 8192 whose data end at once", LosslessSized(CutWithSizes(good.lossless, 60), 16384, 8192),
       "cannot be decoded"},
      {"a canvas of 8192 x 16384 around a small picture", CanvasSized(good.extended, 8192, 16384), "cannot be decoded"},
      {"a RIFF chunk of 4 GiB", [&] {
         // Only the declared size changes and the real bytes stay few, so the reader has to
         // compare the size with the file's true length before relying on it.
         Bytes file = good.lossy;
         PutLe(file, 4, 0xFFFFFFF0u);
         return file;
       }(),
       "the file ends at byte"},
  };
}

TEST(WebpDecode, LargePicturesWithoutTheirDataAreRefusedBeforeTheyAreAllocated) {
  // The range expression is the returned vector itself, which the loop keeps alive to its end. The
  // call after the loop builds the files anew.
  for (const testing::HostileFile& c : LargePicturesWithoutTheirData()) {
    std::string text;
    EXPECT_EQ(testing::ErrorNumberOf([&] { DecodeWebp(c.bytes); }, &text), kErrInvalidPicture) << c.name;
    EXPECT_NE(text.find(c.text), std::string::npos) << c.name << ": " << text;
  }
  testing::ExpectRefusedCheaplyByTheBatch(LargePicturesWithoutTheirData(), "large.webp");
}

// --- The encoder. ---

// 5 x 3: the master's colours, some under alpha 0 (their colours differ), some partly transparent.
Image Paletted5x3() {
  Image image;
  image.width = 5;
  image.height = 3;
  image.palette = {{255, 255, 255}, {200, 30, 40}, {20, 160, 60}, {0, 0, 0}};
  // Indices into the palette, 5 to a row. The highest is 3, the last of the four entries, which
  // the test of an index past the palette relies on.
  image.pixels = {0, 0, 1, 1, 0, 0, 1, 2, 2, 0, 3, 3, 3, 2, 1};
  return image;
}

Image TrueColor5x3() { return ToTrueColor(Paletted5x3()); }

// One value for each pixel of Paletted5x3, in the same order. Besides 0 and 255 it has 128, 64 and
// 1; at alpha 1 a colour multiplied by its alpha could not be recovered, so the comparison shows
// that colours are stored as they are.
const Bytes kAlpha5x3{0, 0, 255, 255, 0, 0, 128, 255, 255, 0, 255, 64, 255, 255, 1};

TEST(WebpEncode, WritesLosslessFilesThatDwebpAndPillowReadExactly) {
  struct Case {
    const char* name;
    Image image;
    Bytes alpha;
  };
  const std::vector<Case> cases{{"paletted with alpha", Paletted5x3(), kAlpha5x3},
                                {"true colour with alpha", TrueColor5x3(), kAlpha5x3},
                                {"paletted, opaque", Paletted5x3(), {}},
                                {"true colour, opaque", TrueColor5x3(), {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("out.webp");
    // An empty alpha plane stands for an opaque picture.
    const Bytes file = EncodeLosslessWebp(c.image, c.alpha);
    WriteBytes(path, file);
    // Stops the test before the chunk name is read from bytes 12 to 15 of a file too short to have
    // them.
    ASSERT_GT(file.size(), 20u);
    EXPECT_EQ(std::string(file.begin() + 12, file.begin() + 16), "VP8L") << "a simple lossless file";
    Bytes want;
    const Image colors = ToTrueColor(c.image);
    for (std::size_t i = 0; i < kAlpha5x3.size(); ++i) {
      want.insert(want.end(), {colors.pixels[3 * i], colors.pixels[3 * i + 1], colors.pixels[3 * i + 2]});
      // The samples of pixels with alpha 0 are compared as well, so the encoder has to keep the
      // colours under full transparency.
      want.push_back(c.alpha.empty() ? 255 : c.alpha[i]);
    }
    EXPECT_EQ(DwebpRgba(path).samples, want);
    EXPECT_EQ(testing::DecodeWithPillow(path).pixels, testing::DecodeWithDwebp(path).pixels);
    const std::string mode = RunOrFail(std::string(kPython) + " -c " +
                                       Quote("import sys\nfrom PIL import Image\nprint(Image.open(sys.argv[1]).mode)") +
                                       " " + Quote(path));
    // Pillow reports RGBA for a file marked as having alpha, so an opaque picture must be written
    // without that mark. The newline comes from print.
    EXPECT_EQ(mode, c.alpha.empty() ? "RGB\n" : "RGBA\n");
    // Only opaque pictures can be compared this way: the decoder returns no alpha but lays partly
    // transparent pixels over the transparent colour, which changes them.
    if (c.alpha.empty()) {
      EXPECT_EQ(DecodeWebp(file).pixels, colors.pixels) << "an opaque file comes back as it went";
    }
  }
}

TEST(WebpEncode, RefusesWhatNoWebpFileHolds) {
  Image wide;
  // One pixel more than the format allows on one side, and a single row, so the picture stays
  // small and its width is the only thing wrong with it.
  wide.width = kMaxWebpSide + 1;
  wide.height = 1;
  wide.palette = {{0, 0, 0}};
  wide.pixels.assign(static_cast<std::size_t>(wide.width), 0);
  Image pastPalette = Paletted5x3();
  // The palette has four entries, so 4 is the first index outside it.
  pastPalette.pixels[4] = 4;
  Image shortPixels = TrueColor5x3();
  // 15 pixels of 3 bytes make 45; dropping one leaves 44.
  shortPixels.pixels.pop_back();
  struct Case {
    const char* name;
    Image image;
    Bytes alpha;
    int number;
    const char* text;
  };
  // The empty picture is the one case with another error number: it is reported as an invalid
  // picture, the others as invalid calls.
  const std::vector<Case> cases{
      {"a side past 16383", wide, {}, kErrInvalidCall, "a WebP picture is at most 16383 pixels wide and high"},
      {"an index past the palette", pastPalette, {}, kErrInvalidCall, "a pixel index lies past the palette"},
      {"pixels short of the size", shortPixels, {}, kErrInvalidCall, "the pixels do not match the size"},
      {"an alpha plane of another size", Paletted5x3(), Bytes(14, 255), kErrInvalidCall, "14 alpha values for 15 pixels"},
      {"no pixels", Image{}, {}, kErrInvalidPicture, "WebP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    EXPECT_EQ(testing::ErrorNumberOf([&] { EncodeLosslessWebp(c.image, c.alpha); }, &text), c.number) << text;
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace vitrello
