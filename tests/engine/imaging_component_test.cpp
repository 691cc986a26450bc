// SPDX-License-Identifier: GPL-3.0-or-later
// The imaging component: colour counts, reduction, saving by extension through a temporary file, and
// round trips through files written by independent tools.
#include "imagefiles/imaging_component.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/byte_file.h"
#include "base/runtime_error.h"
#include "codecs/image_format.h"
#include "tests/support/restricted_run.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

namespace vitrello {
namespace {

using testing::DecodePnm;
using testing::DecodeWithImageMagick;
using testing::EncodePpm;
using testing::Quote;
using testing::ReadBytes;
using testing::RunOrFail;
using testing::TempDir;
using testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

using testing::Failure;
using testing::FailureOf;

// Drives ImagingComponent with small generated pictures: an image is set, pasted or loaded,
// perhaps reduced to 256 colours, then saved. The results are compared with the source picture,
// with raw bytes at fixed file offsets, and with what ImageMagick, Pillow and netpbm read or
// write, so that an error shared by the component's own reader and writer still shows. The
// pictures come from fixed formulas and are the same on each run. Tests that touch files work in a
// TempDir of their own, and listing its entries after a save shows whether a temporary file stayed
// behind.
std::set<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

using testing::TrueColor;

// n distinct colours, none black.
std::vector<Rgb> DistinctColors(int n) {
  std::vector<Rgb> colors;
  for (int i = 0; i < n; ++i) {
    // Blue alone differs for each i up to 255, which makes the colours distinct. It reaches 0 only
    // at i = 255, where the colour is (194, 108, 0) and so still not black. All three channels
    // repeat after 256 steps, so n must not exceed 256.
    colors.push_back(Rgb{static_cast<std::uint8_t>(i * 73 + 11), static_cast<std::uint8_t>(i * 151 + 3),
                         static_cast<std::uint8_t>(255 - i)});
  }
  return colors;
}

Image Paletted16() {
  Image image{8, 6, DistinctColors(16), {}};
  // 5 and 16 share no factor, so each run of 16 pixels uses every index once, and the 48 pixels
  // leave no palette entry unused.
  for (int i = 0; i < 48; ++i) image.pixels.push_back(static_cast<std::uint8_t>((i * 5) % 16));
  return image;
}

// Three colours in 8 x 8 blocks (so that JPEG keeps them nearly), 24 x 16 pixels.
Image ThreeColorBlocks() {
  const std::vector<Rgb> colors{{200, 30, 40}, {20, 160, 90}, {240, 230, 210}};
  std::vector<Rgb> pixels;
  for (int y = 0; y < 16; ++y) {
    // The upper row of blocks shows colours 0, 1, 2 and the lower row 1, 2, 0. Read row by row,
    // the colours therefore first appear in the order of the list, which the reduction test
    // expects at the front of the palette.
    for (int x = 0; x < 24; ++x) pixels.push_back(colors[(x / 8 + y / 8) % 3]);
  }
  return TrueColor(24, 16, pixels);
}

// Gradients across, down and along the diagonal, with a little noise on top, give far more than
// 256 colours, so a reduction has to approximate. The noise starts from a fixed seed and advances
// once per pixel in row order.
Image PhotoLike(int width, int height) {
  std::vector<Rgb> pixels;
  unsigned noise = 7;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      // The shift to -6..6 applies alike to the three channels of a pixel. The first step from
      // seed 7 gives n = 1, so the top left pixel is (1, 1, 1); the clamp keeps a negative sum
      // from wrapping round to a bright value.
      int n = static_cast<int>((noise >> 16) % 13) - 6;
      auto channel = [&](int value) { return static_cast<std::uint8_t>(std::clamp(value + n, 0, 255)); };
      pixels.push_back(
          Rgb{channel(x * 255 / width), channel(y * 255 / height), channel((x + y) * 255 / (width + height))});
    }
  }
  return TrueColor(width, height, pixels);
}

// Largest per-channel difference of two true-colour images of the same size, averaged over the pixels.
double MeanDifference(const Image& a, const Image& b) {
  // A size mismatch is recorded as a failure but doesn't stop the function, so the loop below ends
  // at the shorter of the two.
  EXPECT_EQ(a.pixels.size(), b.pixels.size());
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
    sum += std::abs(a.pixels[i] - b.pixels[i]);
  }
  // The divisor counts the elements of pixels, not whole pixels: {10, 20, 30} against {10, 26, 30}
  // gives 6 / 3 = 2. A tolerance of 0 therefore demands identical elements. Empty images give 0
  // instead of a division by zero.
  return a.pixels.empty() ? 0 : sum / static_cast<double>(a.pixels.size());
}

// The colour table of a BMP file as the file lays it out: blue, green, red, reserved per entry after the
// info header (whose size is the u32 at offset 14); the u32 at 46 counts its entries (0: 2^bits).
std::vector<Rgb> BmpColorTable(const Bytes& file) {
  // The offsets suit info headers of 40 bytes or more, and the file must hold the whole table, as
  // the indexing below is unchecked.
  std::uint32_t headerSize = GetLe32(file, 14);
  std::uint32_t bits = GetLe16(file, 28);
  std::uint32_t count = GetLe32(file, 46);
  // A 4-bit file with a count of 0 has 16 entries, an 8-bit one 256.
  if (count == 0) count = 1u << bits;
  std::vector<Rgb> table;
  for (std::size_t i = 0; i < count; ++i) {
    // 14 is the size of the file header. With a 40-byte info header, entry 0 lies at 54 and entry
    // 255 at 1074.
    std::size_t at = 14 + headerSize + 4 * i;
    table.push_back(Rgb{file[at + 2], file[at + 1], file[at]});
  }
  return table;
}

TEST(ImagingComponent, ColorCount) {
  // All 256 pixels use index 3, so the expected 256 can only come from the size of the palette,
  // not from the colours in use.
  Image paletted256{16, 16, DistinctColors(256), Bytes(256, 3)};
  Image paletted2{2, 1, {Rgb{}, Rgb{255, 255, 255}}, {0, 1}};
  struct Case {
    std::string name;
    Image image;
    std::int32_t count;
  };
  // A true-colour image reports 2^24 = 16777216 even though this one shows just three colours.
  for (const Case& c : std::vector<Case>{{"noImage", Image{}, 0},
                                         {"paletted2", paletted2, 2},
                                         {"paletted16", Paletted16(), 16},
                                         {"paletted256", paletted256, 256},
                                         {"trueColour", ThreeColorBlocks(), 16777216}}) {
    ImagingComponent component;
    // The empty case leaves the component as constructed, so 0 is the count before any image was
    // given.
    if (!c.image.Empty()) component.ImagePicture(c.image);
    EXPECT_EQ(component.ColorCount(), c.count) << c.name;
  }
}

TEST(ImagingComponent, ReduceColorsGivesExactly256EntriesAndKeepsUsedColours) {
  struct Case {
    std::string name;
    Image image;
    std::vector<Rgb> front;  // the colours that must lead the palette unchanged; empty for a photograph
  };
  for (const Case& c : std::vector<Case>{
           {"paletted16", Paletted16(), DistinctColors(16)},
           {"trueColour3", ThreeColorBlocks(), {{200, 30, 40}, {20, 160, 90}, {240, 230, 210}}},
           {"photograph", PhotoLike(120, 90), {}},
       }) {
    SCOPED_TRACE(c.name);
    ImagingComponent component;
    // The picture enters by the clipboard path here, which the tests that save use ImagePicture or
    // ImageFile for.
    component.PasteClipboard(c.image);
    component.ReduceColors(256, false, true);
    EXPECT_EQ(component.ColorCount(), 256);
    const Image& reduced = component.Current();
    ASSERT_TRUE(reduced.IsPaletted());
    // The range compared is as long as front, so the photograph, whose front is empty, passes here
    // and is judged by the tolerance below.
    EXPECT_TRUE(std::equal(c.front.begin(), c.front.end(), reduced.palette.begin()));
    if (c.image.IsPaletted()) {
      // Colours that keep their places need no new indices, so the pixels must match index for
      // index and not merely in colour.
      EXPECT_EQ(reduced.pixels, c.image.pixels);
    }
    // Up to 256 colours fit the palette without loss, so only the photograph may deviate.
    double tolerance = c.front.empty() ? 8.0 : 0.0;
    EXPECT_LE(MeanDifference(testing::ToTrueColor(reduced), testing::ToTrueColor(c.image)), tolerance);
    EXPECT_EQ(component.PixelWidth(), c.image.width);
    EXPECT_EQ(component.PixelHeight(), c.image.height);
  }
  ImagingComponent empty;
  EXPECT_EQ(FailureOf([&] { empty.ReduceColors(256, false, true); }).number, kErrInvalidPicture);
}

TEST(ImagingComponent, ImageFileTellsTheFormatByContents) {
  TempDir dir;
  const Image source = ThreeColorBlocks();
  WriteBytes(dir.File("source.ppm"), EncodePpm(source));
  struct Case {
    // ImageMagick lets a prefix such as "BMP3:" before the path override the extension. That is
    // how bitmap-named.jpg comes to hold a BMP.
    std::string imageMagickTarget;  // what ImageMagick writes
    std::string name;               // what the file is called
    double tolerance;
  };
  // JPEG alone gets a tolerance, being lossy; the other formats must return the three colours
  // exactly.
  for (const Case& c : std::vector<Case>{{"GIF:", "a.gif", 0},
                                         {"BMP3:", "b.bmp", 0},
                                         {"JPEG:", "c.jpg", 6},
                                         {"TIFF:", "d.tif", 0},
                                         {"TIFF64:", "big.tif", 0},
                                         {"PCX:", "e.pcx", 0},
                                         {"BMP3:", "bitmap-named.jpg", 0},
                                         {"PCX:", "pcx-named.gif", 0},
                                         {"PNG:", "f.png", 0},
                                         {"PNG:", "png-named.bmp", 0},
                                         {"GIF:", "gif-named.tiff", 0}}) {
    SCOPED_TRACE(c.name);
    RunOrFail(std::string(testing::kImageMagick) + " " + Quote(dir.File("source.ppm")) + " " +
              Quote(c.imageMagickTarget + dir.File(c.name)));
    ImagingComponent component;
    component.IoMode(1);
    component.ImageFile(dir.File(c.name));
    EXPECT_EQ(component.PixelWidth(), source.width);
    EXPECT_EQ(component.PixelHeight(), source.height);
    EXPECT_LE(MeanDifference(testing::ToTrueColor(component.Current()), source), c.tolerance);
  }
}

TEST(ImagingComponent, SaveImagePicksTheFormatByExtensionInAnyCase) {
  struct Case {
    std::string name;
    ImageFormat format;
    double tolerance;  // against ImageMagick's reading of the file
  };
  const std::vector<Case> cases{{"a.BMP", ImageFormat::kBmp, 0},    {"b.Gif", ImageFormat::kGif, 0},
                                {"c.TIFF", ImageFormat::kTiff, 0},  {"d.jpeg", ImageFormat::kJpeg, 6},
                                {"e.jpg", ImageFormat::kJpeg, 6},   {"f.tif", ImageFormat::kTiff, 0},
                                {"g.pcx", ImageFormat::kPcx, 0},    {"h.PCX", ImageFormat::kPcx, 0},
                                {"i.bmp", ImageFormat::kBmp, 0},    {"j.GIF", ImageFormat::kGif, 0},
                                {"k.png", ImageFormat::kPng, 0},    {"l.PnG", ImageFormat::kPng, 0},
                                {"m.webp", ImageFormat::kWebp, 0},  {"n.WEBP", ImageFormat::kWebp, 0}};
  // The true-colour picture has three colours, so even formats limited to a palette can hold it
  // exactly, and a tolerance of 0 is fair for both pictures. For WebP it means that the file must
  // be lossless.
  for (const Image& image : {ThreeColorBlocks(), Paletted16()}) {
    SCOPED_TRACE(image.IsPaletted() ? "paletted" : "true colour");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // A fresh folder for each save means that the listing below may hold the saved name and
      // nothing else.
      TempDir dir;
      ImagingComponent component;
      component.ImagePicture(image);
      // The mode is the same for all names while the expected format changes, so it can't be what
      // selects the format.
      component.IoMode(2);
      component.SaveImage(dir.File(c.name));
      EXPECT_EQ(FolderEntries(dir.Path()), std::set<std::string>{c.name});
      EXPECT_EQ(FormatOfBytes(ReadBytes(dir.File(c.name))), c.format);
      EXPECT_LE(MeanDifference(DecodeWithImageMagick(dir.File(c.name)), testing::ToTrueColor(image)), c.tolerance);
      EXPECT_EQ(component.Current().palette, image.palette);  // a GIF of a true-colour image reduces a copy
      EXPECT_EQ(component.Current().pixels, image.pixels);
    }
  }
}

// A PNG target is an 8-bit palette file without a tRNS chunk: the image's own palette and indices, or a
// true-colour image reduced as for a GIF.
TEST(ImagingComponent, SaveImageWritesPngAsAPaletteFileWithoutTransparency) {
  for (const Image& image : {Paletted16(), ThreeColorBlocks()}) {
    SCOPED_TRACE(image.IsPaletted() ? "paletted" : "true colour");
    TempDir dir;
    ImagingComponent component;
    component.ImagePicture(image);
    component.SaveImage(dir.File("out.png"));
    Bytes file = ReadBytes(dir.File("out.png"));
    // Guards the fixed reads below. The 8-byte signature, the chunk's length and type and the two
    // sides take 24 bytes, which puts the bit depth at 24 and the colour type at 25.
    ASSERT_GT(file.size(), 26u);
    EXPECT_EQ(file[24], 8);  // bit depth
    EXPECT_EQ(file[25], 3);  // palette
    EXPECT_EQ(std::search(file.begin(), file.end(), std::begin("tRNS"), std::end("tRNS") - 1), file.end());
    EXPECT_EQ(testing::DecodeWithPillow(dir.File("out.png")).transparentIndex, -1);
    // Both pictures have at most 16 colours, so the palette file must reproduce them without any
    // loss.
    EXPECT_EQ(DecodeWithImageMagick(dir.File("out.png")).pixels, testing::ToTrueColor(image).pixels);
    if (image.IsPaletted()) {
      std::vector<Rgb> palette = testing::PillowPalette(dir.File("out.png"));
      // std::equal takes its length from the first range and would read past a shorter second one.
      // More entries than the image has are accepted.
      ASSERT_GE(palette.size(), image.palette.size());
      EXPECT_TRUE(std::equal(image.palette.begin(), image.palette.end(), palette.begin()));
    }
  }
}

TEST(ImagingComponent, SaveImageRefusesUnknownExtensionsAndNoImage) {
  // The last extension decides, so "b.gif.bak" is refused despite its .gif, and "c.jpe" is refused
  // because only .jpg and .jpeg stand for JPEG.
  for (const std::string name : {"a.avif", "noextension", "b.gif.bak", "c.jpe", "d.", "e.png.tmp", "f.webp.part"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    ImagingComponent component;
    component.ImagePicture(Paletted16());
    Failure failure = FailureOf([&] { component.SaveImage(dir.File(name)); });
    EXPECT_EQ(failure.number, kErrInvalidProperty);
    EXPECT_NE(failure.text.find(std::string(ExtensionOf(name))), std::string::npos) << failure.text;
    EXPECT_NE(failure.text.find(".bmp, .gif, .jpg, .jpeg, .tif, .tiff, .pcx, .png or .webp"), std::string::npos)
        << failure.text;
    EXPECT_TRUE(FolderEntries(dir.Path()).empty());
  }
  TempDir dir;
  ImagingComponent empty;
  // The extension is valid here, so the error is about the absent picture and not about the name.
  EXPECT_EQ(FailureOf([&] { empty.SaveImage(dir.File("x.bmp")); }).number, kErrInvalidPicture);
  EXPECT_TRUE(FolderEntries(dir.Path()).empty());
}

// Tests run as root, whom permissions don't stop, so the failures here are a folder path through a
// regular file, a missing folder and a target that is a folder; a full disk (a file size limit) follows.
TEST(ImagingComponent, FailedSaveLeavesTargetAndNoTemporaryFile) {
  TempDir dir;
  WriteBytes(dir.File("plain"), {1, 2, 3});
  std::filesystem::create_directory(dir.Path() / "target.bmp");
  struct Case {
    std::string path;
    int number;
  };
  // A path that runs through a regular file is reported like one through a missing folder; only
  // the target that is itself a folder gives an access error.
  for (const Case& c : std::vector<Case>{{dir.File("plain") + "/x.bmp", kErrPathNotFound},
                                         {dir.File("missing") + "/x.bmp", kErrPathNotFound},
                                         {dir.File("target.bmp"), kErrPathFileAccess}}) {
    SCOPED_TRACE(c.path);
    ImagingComponent component;
    component.ImagePicture(ThreeColorBlocks());
    Failure failure = FailureOf([&] { component.SaveImage(c.path); });
    EXPECT_EQ(failure.number, c.number) << failure.text;
    EXPECT_NE(failure.text.find(c.path), std::string::npos) << failure.text;
    // The cases share one folder, so each must leave it as it was found, which also means that the
    // folder "missing" isn't created.
    EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"plain", "target.bmp"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path() / "target.bmp"));
    EXPECT_EQ(ReadBytes(dir.File("plain")), (Bytes{1, 2, 3}));
  }
}

TEST(ImagingComponent, SaveOnAFullDiskLeavesTargetAndNoTemporaryFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path() / "small");
  const std::string target = dir.File("small/old.bmp");
  Bytes old(1000);
  // The step of 13 runs through all 256 byte values before repeating, so a partly overwritten or
  // shortened target would show in the comparison.
  for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<std::uint8_t>(i * 13);
  WriteBytes(target, old);
  ImagingComponent component;
  component.ImagePicture(PhotoLike(200, 200));  // 120 kB as BMP, more than the 64 kB a file may take
  Failure failure;
  {
    // Only the save runs inside this block, so the limit doesn't outlast it. The BMP needs 200 x
    // 200 x 3 = 120000 bytes plus headers against 65536 allowed, so the write breaks off partway.
    testing::FileSizeLimit full(64 << 10);
    failure = FailureOf([&] { component.SaveImage(target); });
  }
  EXPECT_EQ(failure.number, kErrDiskFull) << failure.text;
  // The old contents survive only if the new ones were complete before they took the target's
  // place.
  EXPECT_EQ(ReadBytes(target), old);
  EXPECT_EQ(FolderEntries(dir.Path() / "small"), std::set<std::string>{"old.bmp"});
}

TEST(ImagingComponent, SaveReplacesTheTargetAndKeepsItsMode) {
  TempDir dir;
  const std::string existing = dir.File("existing.bmp");
  WriteBytes(existing, {9, 9, 9});
  // chmod ignores the umask, so the mode is exactly 0640, which differs from the 0644 that a new
  // file gets under the common umask 022.
  ASSERT_EQ(::chmod(existing.c_str(), 0640), 0);
  ImagingComponent component;
  component.ImagePicture(Paletted16());
  component.SaveImage(existing);
  component.SaveImage(dir.File("new.bmp"));

  // Both files come from the same image, so equality shows that nothing of the old three bytes is
  // left.
  EXPECT_EQ(ReadBytes(existing), ReadBytes(dir.File("new.bmp")));
  EXPECT_EQ(FormatOfBytes(ReadBytes(existing)), ImageFormat::kBmp);
  struct stat info {};
  ASSERT_EQ(::stat(existing.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // The umask can only be read by setting it, so the next line puts the old value back at once.
  // With 022 the new file must have 0666 & ~022 = 0644.
  mode_t mask = ::umask(022);
  ::umask(mask);
  ASSERT_EQ(::stat(dir.File("new.bmp").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask);
  EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"existing.bmp", "new.bmp"}));
}

TEST(ImagingComponent, SaveWritesThroughSymbolicLinksAndTakesLongNames) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path() / "real");
  WriteBytes(dir.File("real/picture.bmp"), {1});
  // A relative link target is resolved from the link's own folder, not from the working directory
  // of the test.
  std::filesystem::create_symlink("real/picture.bmp", dir.Path() / "link.bmp");
  // 254 characters, one below the 255 bytes that common Linux file systems allow, so a temporary
  // name made by lengthening the target's would not fit.
  const std::string longName = std::string(250, 'n') + ".bmp";
  ImagingComponent component;
  component.ImagePicture(Paletted16());
  component.SaveImage(dir.File("link.bmp"));
  component.SaveImage(dir.File(longName));

  // Renaming a temporary file onto the link itself would replace the link by a regular file; the
  // save has to replace what it points to.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path() / "link.bmp"));
  EXPECT_EQ(FormatOfBytes(ReadBytes(dir.File("real/picture.bmp"))), ImageFormat::kBmp);
  EXPECT_EQ(ReadBytes(dir.File(longName)), ReadBytes(dir.File("real/picture.bmp")));
  EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"link.bmp", "real", longName}));
  EXPECT_EQ(FolderEntries(dir.Path() / "real"), std::set<std::string>{"picture.bmp"});
}

// The working bitmap and the GIF that the transparency patch rewrites: 8 bits per pixel with 256 table
// entries after 54 header bytes, and a 256-entry GIF table with the image descriptor at 781.
TEST(ImagingComponent, SavedLayoutsOf256ColourImages) {
  TempDir dir;
  ImagingComponent component;
  component.ImagePicture(Paletted16());
  // The source has 16 colours; this step fills the palette up to 256 entries, which the fixed
  // offsets below depend on.
  component.ReduceColors(256, false, true);
  component.SaveImage(dir.File("work.bmp"));
  component.SaveImage(dir.File("work.gif"));

  Bytes bmp = ReadBytes(dir.File("work.bmp"));
  ASSERT_GE(bmp.size(), 1078u);
  EXPECT_EQ(GetLe32(bmp, 14), 40u);      // info header size
  EXPECT_EQ(GetLe16(bmp, 28), 8u);       // bits per pixel
  EXPECT_EQ(GetLe32(bmp, 10), 1078u);    // pixel data offset: 54 + 256 x 4
  std::vector<Rgb> table = BmpColorTable(bmp);
  ASSERT_EQ(table.size(), 256u);
  EXPECT_EQ(table, component.Current().palette);

  Bytes gif = ReadBytes(dir.File("work.gif"));
  // The table starts at 13, after the 6-byte signature and the 7-byte screen descriptor, and takes
  // 256 x 3 = 768 bytes, which gives 781.
  ASSERT_GT(gif.size(), 781u);
  EXPECT_EQ(gif[10] & 0x87, 0x87);  // a global table of 2^(7+1) entries
  // An extension block written before the image would move the separator and fail here.
  EXPECT_EQ(gif[781], 0x2C);        // image separator right after the table
  for (std::size_t i = 0; i < 256; ++i) {
    // The inner parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    ASSERT_EQ((Rgb{gif[13 + 3 * i], gif[14 + 3 * i], gif[15 + 3 * i]}), component.Current().palette[i]) << i;
  }
}

// A 256-colour GIF written by Pillow keeps its palette order through a BMP and back.
TEST(ImagingComponent, GifPaletteOrderSurvivesBmpRoundTrip) {
  TempDir dir;
  const std::string gif = dir.File("pillow.gif");
  // The script repeats the formulas of DistinctColors. 37 is odd, so (i * 37) % 256 meets each
  // index once and no entry is unused; optimize=False asks Pillow not to rearrange the palette.
  RunOrFail(std::string(testing::kPython) + " -c " +
            Quote("import sys\nfrom PIL import Image\n"
                  "im = Image.new('P', (16, 16))\n"
                  "im.putdata([(i * 37) % 256 for i in range(256)])\n"
                  "im.putpalette([v for i in range(256)\n"
                  "               for v in ((i * 73 + 11) % 256, (i * 151 + 3) % 256, 255 - i)])\n"
                  "im.save(sys.argv[1], optimize=False)\n") +
            " " + Quote(gif));
  Bytes file = ReadBytes(gif);
  ASSERT_GT(file.size(), 781u);
  std::vector<Rgb> filePalette;
  for (std::size_t i = 0; i < 256; ++i) {
    filePalette.push_back(Rgb{file[13 + 3 * i], file[14 + 3 * i], file[15 + 3 * i]});
  }
  // Confirms the input before the component is involved, so a later mismatch is not the work of
  // Pillow.
  ASSERT_EQ(filePalette, DistinctColors(256));

  ImagingComponent component;
  component.ImageFile(gif);
  ASSERT_EQ(component.ColorCount(), 256);
  // A copy, not a reference, because loading copy.bmp further down replaces the component's
  // current image.
  Image first = component.Current();
  component.SaveImage(dir.File("copy.bmp"));
  EXPECT_EQ(BmpColorTable(ReadBytes(dir.File("copy.bmp"))), filePalette);
  component.ImageFile(dir.File("copy.bmp"));
  EXPECT_EQ(component.Current().palette, filePalette);
  EXPECT_EQ(component.Current().pixels, first.pixels);
  EXPECT_EQ(MeanDifference(DecodeWithImageMagick(dir.File("copy.bmp")), DecodeWithImageMagick(gif)), 0);
}

// A 16-colour BMP written by netpbm, reduced to 256 colours, keeps its 16 colours at the front.
TEST(ImagingComponent, SixteenColourBmpKeepsItsColoursWhenReduced) {
  TempDir dir;
  Image source{8, 4, DistinctColors(16), {}};
  // 3 and 16 share no factor, so the 32 pixels use each of the 16 colours twice.
  for (int i = 0; i < 32; ++i) source.pixels.push_back(static_cast<std::uint8_t>((i * 3) % 16));
  WriteBytes(dir.File("source.ppm"), EncodePpm(source));
  RunOrFail("ppmtobmp -bpp 4 " + Quote(dir.File("source.ppm")) + " > " + Quote(dir.File("sixteen.bmp")) +
            " 2>/dev/null");
  Bytes file = ReadBytes(dir.File("sixteen.bmp"));
  // The rest of the test needs a 4-bit file, so another depth stops it here.
  ASSERT_EQ(GetLe16(file, 28), 4u);
  // netpbm chooses the order of the table, so the expected order is read from the file and not
  // taken from DistinctColors.
  std::vector<Rgb> fileTable = BmpColorTable(file);
  ASSERT_EQ(fileTable.size(), 16u);

  ImagingComponent component;
  component.ImageFile(dir.File("sixteen.bmp"));
  EXPECT_EQ(component.ColorCount(), 16);
  component.ReduceColors(256, false, true);
  EXPECT_EQ(component.ColorCount(), 256);
  const Image& reduced = component.Current();
  EXPECT_TRUE(std::equal(fileTable.begin(), fileTable.end(), reduced.palette.begin()));
  // The 240 added entries must be black. DistinctColors contains no black, so padding can't be
  // mistaken for a colour of the picture.
  EXPECT_TRUE(std::all_of(reduced.palette.begin() + 16, reduced.palette.end(), [](Rgb c) { return c == Rgb{}; }));
  // Compared as colours, since the indices in the file follow netpbm's table and may differ from
  // those of the source.
  EXPECT_EQ(testing::ToTrueColor(reduced).pixels, testing::ToTrueColor(source).pixels);
}

}  // namespace
}  // namespace vitrello
