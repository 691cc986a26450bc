// SPDX-License-Identifier: GPL-3.0-or-later
// The imaging component's open of a file: the header read first and then only what the format needs,
// and each way a file can fail, which leaves the current image as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "codecs/bmp_codec.h"
#include "imagefiles/imaging_component.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

namespace vitrello {
namespace {

using testing::Quote;
using testing::ReadBytes;
using testing::RunOrFail;
using testing::TempDir;
using testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

using testing::Failure;
using testing::FailureOf;

// The picture a component holds before a load that fails.
Image Kept() { return testing::Paletted(3, 2, {testing::kRed, testing::kBlue}, {0, 1, 1, 0, 1, 0}); }

TEST(ImagingComponent, ImageFileFailuresRaiseAndKeepThePreviousImage) {
  TempDir dir;
  WriteBytes(dir.File("empty.gif"), {});
  WriteBytes(dir.File("unknown.bmp"), {'h', 'e', 'l', 'l', 'o', '\n'});
  WriteBytes(dir.File("broken.bmp"), {'B', 'M', 1, 2, 3});
  WriteBytes(dir.File("broken.png"), {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0});
  std::filesystem::create_directory(dir.Path() / "folder.gif");
  ASSERT_EQ(::mkfifo(dir.File("pipe.bmp").c_str(), 0600), 0);
  // Sparse files of more than 1 GiB: a header that refuses the file at once, and a TIFF, which the
  // decoder reads whole.
  WriteBytes(dir.File("huge.bmp"), {'B', 'M'});
  std::filesystem::resize_file(dir.Path() / "huge.bmp", (std::uintmax_t{1} << 30) + 1);
  WriteBytes(dir.File("huge.tif"), {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0});
  std::filesystem::resize_file(dir.Path() / "huge.tif", (std::uintmax_t{1} << 30) + 1);
  struct Case {
    std::string path;
    int number;
    std::string textPart;
  };
  for (const Case& c : std::vector<Case>{{dir.File("missing.gif"), kErrFileNotFound, "File not found"},
                                         {dir.File("empty.gif"), kErrInvalidPicture, "empty"},
                                         {dir.File("unknown.bmp"), kErrInvalidPicture,
                                          "not a GIF, BMP, JPEG, TIFF, PCX, PNG or WebP file (it starts with 68 65 6C 6C 6F 0A)"},
                                         {dir.File("broken.bmp"), kErrInvalidPicture, "BMP"},
                                         {dir.File("broken.png"), kErrInvalidPicture, "PNG: the file ends before"},
                                         {dir.File("huge.bmp"), kErrInvalidPicture, "BMP: unknown info header size 0"},
                                         {dir.File("huge.tif"), kErrOutOfMemory, "more than the 1 GiB limit"},
                                         {dir.File("folder.gif"), kErrPathFileAccess, "not a regular file but a folder"},
                                         {dir.File("pipe.bmp"), kErrPathFileAccess, "not a regular file but a pipe"},
                                         // Its stated length is 0, but it holds text.
                                         {"/proc/self/status", kErrInvalidPicture, "(it starts with 4E 61 6D 65 3A"}}) {
    SCOPED_TRACE(c.path);
    ImagingComponent component;
    component.ImagePicture(Kept());
    Failure failure = FailureOf([&] { component.ImageFile(c.path); });
    EXPECT_EQ(failure.number, c.number) << failure.text;
    EXPECT_EQ(failure.text.find(ErrorTextWithDetail(c.number, c.path)), 0u) << failure.text;
    EXPECT_NE(failure.text.find(c.textPart), std::string::npos) << failure.text;
    try {
      component.ImageFile(c.path);
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.Path(), c.path);  // the file the error concerns, which its text names
    }
    EXPECT_EQ(component.Current().palette, Kept().palette);
    EXPECT_EQ(component.Current().pixels, Kept().pixels);
  }
}

// A file's header is read first, and then only what its format needs: a sparse 1 GiB file whose header
// is broken, or whose picture is small, costs no more than its header and picture.
TEST(ImagingComponent, ReadsTheHeaderFirstAndThenOnlyWhatTheFormatNeeds) {
  TempDir dir;
  WriteBytes(dir.File("broken.bmp"), {'B', 'M'});
  std::filesystem::resize_file(dir.Path() / "broken.bmp", std::uintmax_t{1} << 30);
  WriteBytes(dir.File("small.bmp"), EncodeBmp(Kept()));
  std::filesystem::resize_file(dir.Path() / "small.bmp", std::uintmax_t{1} << 30);
  RunOrFail("convert-im6.q16 -size 40x30 xc:'#3366cc' " + Quote(dir.File("small.jpg")));
  Bytes jpeg = ReadBytes(dir.File("small.jpg"));
  jpeg.resize(jpeg.size() + (64 << 20), 0x5A);  // 64 MiB after the end-of-image marker
  WriteBytes(dir.File("small.jpg"), jpeg);
  struct Case {
    std::string name;
    std::string output;  // what the batch prints, its first line
  };
  for (const Case& c : std::vector<Case>{
           {"broken.bmp", "vitrello-batch: " + dir.File("broken.bmp") + ": Invalid picture: BMP: unknown info header size 0 at offset 14\n"},
           {"small.bmp", dir.File("small.bmp") + " at 0,0\n"},
           {"small.jpg", dir.File("small.jpg") + " at 0,0\n"}}) {
    SCOPED_TRACE(c.name);
    testing::MeasuredResult result =
        testing::RunMeasured(testing::Batch() + " --info 0,0 " + Quote(dir.File(c.name)) + " 2>&1");
    EXPECT_EQ(result.output.substr(0, result.output.find('\n') + 1), c.output);
    EXPECT_LT(result.peakKib, 32 << 10);
  }
}

// The largest sides that open, in every format that can state them; one pixel more is refused with the
// declared size, which the component keeps for the front end.
TEST(ImagingComponent, PicturesOpenUpTo32767PixelsASideAndLargerOnesAreRefusedWithTheirSize) {
  TempDir dir;
  struct Case {
    std::string name;
    std::int64_t width;
    std::int64_t height;
    bool opens;
  };
  for (const Case& c : std::vector<Case>{{"edge.gif", 32767, 2, true},
                                         {"wide.gif", 32768, 2, false},
                                         {"tall.pcx", 2, 32768, false},
                                         {"edge.tif", 2, 32767, true},
                                         {"wide.jpg", 40000, 8, false},
                                         {"edge.jpg", 32767, 8, true},
                                         {"tall.bmp", 1, 40000, false},
                                         {"edge.png", 32767, 2, true},
                                         {"wide.png", 32768, 2, false}}) {
    SCOPED_TRACE(c.name);
    std::string path = dir.File(c.name);
    RunOrFail(std::string(testing::kPython) + " -c 'import sys; from PIL import Image; Image.new(\"RGB\", (" +
              std::to_string(c.width) + ", " + std::to_string(c.height) + "), (51, 102, 153)).save(sys.argv[1])' " +
              Quote(path));
    ImagingComponent component;
    Failure failure = FailureOf([&] { component.ImageFile(path); });
    if (c.opens) {
      EXPECT_EQ(failure.number, 0) << failure.text;
      EXPECT_EQ(component.PixelWidth(), c.width);
      EXPECT_FALSE(component.RefusedSize());
      continue;
    }
    EXPECT_EQ(failure.number, kErrInvalidPicture);
    EXPECT_NE(failure.text.find(std::to_string(c.width) + " x " + std::to_string(c.height) +
                                " exceeds the limit: the largest picture that opens is 32767 pixels wide or "
                                "high and 134217728 pixels in all"),
              std::string::npos)
        << failure.text;
    ASSERT_TRUE(component.RefusedSize());
    EXPECT_EQ(component.RefusedSize()->width, c.width);
    EXPECT_EQ(component.RefusedSize()->height, c.height);
    // A load that fails for another reason leaves no refused size behind.
    FailureOf([&] { component.ImageFile(dir.File("missing.bmp")); });
    EXPECT_FALSE(component.RefusedSize());
  }
}

// Files written by ImageMagick load by their contents, whatever their names say.

}  // namespace
}  // namespace vitrello
