// SPDX-License-Identifier: GPL-3.0-or-later
// The JPEG codec against ImageMagick and Pillow: the layouts it reads, the EXIF orientation, what it
// writes. Damaged and hostile files: jpeg_hostile_test.cpp.
#include "codecs/jpeg_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "tests/engine/jpeg_test_files.h"
#include "tests/support/test_files.h"

namespace vitrello {
namespace {

using testing::DecodePnm;
using testing::DecodeWithImageMagick;
using testing::EncodePpm;
using testing::kIdentify;
using testing::kImageMagick;
using testing::kPython;
using testing::Quote;
using testing::ReadBytes;
using testing::RunOrFail;
using testing::TempDir;
using testing::ToTrueColor;
using testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;
using namespace testing::jpeg;

// Each case lets another tool write the same small picture as a JPEG, proves from the header
// segments that the file has the layout the case is named for, and then holds DecodeJpeg against
// ImageMagick's own decoding. Without the header checks, a tool that ignored an option would leave
// a layout untested unnoticed.
TEST(JpegDecode, ReadsTheLayoutsOfOtherToolsAsImageMagickDoes) {
  struct Case {
    const char* name;
    std::string command;     // IN and OUT stand for the files
    std::uint8_t frame;      // the frame header's marker
    int components;
    int adobeTransform;      // -1: no Adobe marker
  };
  const std::string im = std::string(kImageMagick) + " IN ";
  // The single quote opened here stays open: the case that uses this prefix ends the Python
  // program and closes the quote before IN and OUT.
  const std::string pillow = std::string(kPython) + " -c 'import sys; from PIL import Image; ";
  const std::vector<Case> cases{
      {"baseline 4:2:0", im + "-sampling-factor 2x2 -quality 85 OUT", kSof0, 3, -1},
      {"baseline 4:4:4", im + "-sampling-factor 1x1 -quality 95 OUT", kSof0, 3, -1},
      {"restart markers", im + "-define jpeg:restart-interval=1 OUT", kSof0, 3, -1},
      {"progressive", im + "-interlace JPEG OUT", kSof2, 3, -1},
      {"greyscale", im + "-colorspace Gray OUT", kSof0, 1, -1},
      {"progressive greyscale", im + "-colorspace Gray -interlace JPEG OUT", kSof2, 1, -1},
      {"YCCK from ImageMagick", im + "-colorspace CMYK OUT", kSof0, 4, 2},
      {"inverted CMYK from Pillow",
       pillow + "Image.open(sys.argv[1]).convert(\"CMYK\").save(sys.argv[2], quality=92)' IN OUT", kSof0, 4, 0},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string in = dir.File("in.ppm");
    std::string out = dir.File("out.jpg");
    // Neither 13 nor 7 is a multiple of 8, so every layout has blocks that reach past the
    // picture's edge; with 2x2 sampling the whole picture is part of one 16 x 16 unit.
    WriteBytes(in, EncodePpm(Picture(13, 7)));
    std::string command = c.command;
    // Only the first match is replaced, and the search is case-sensitive, so "-interlace" or
    // "import" is left alone. A command without the placeholder would make replace throw, as find
    // then gives npos.
    command.replace(command.find("IN"), 2, Quote(in));
    command.replace(command.find("OUT"), 3, Quote(out));
    RunOrFail(command);
    Bytes file = ReadBytes(out);
    std::vector<Segment> segments = HeaderSegments(file);
    const Segment* frame = FindSegment(segments, c.frame);
    // The next line dereferences the pointer, which points into `segments`, so a missing frame has
    // to end the test here.
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(file[frame->at + kSofComponentsField], c.components);
    const Segment* adobe = FindSegment(segments, kApp14);
    // `at` is the 0xFF and `length` counts its own two bytes but not the marker's two, so the last
    // payload byte is at + 2 + length - 1: at + 15 for a length of 14. The conditional's type is
    // int, which keeps -1 apart from the byte 255.
    EXPECT_EQ(adobe ? file[adobe->at + 2 + adobe->length - 1] : -1, c.adobeTransform);

    Image decoded = DecodeJpeg(file);
    Image expected = testing::DecodePnm([&] {
      std::string ppm = RunOrFail(std::string(kImageMagick) + " " + Quote(out) + " -colorspace sRGB -depth 8 ppm:-");
      return Bytes(ppm.begin(), ppm.end());
    }());
    ASSERT_EQ(decoded.width, 13);
    ASSERT_EQ(decoded.height, 7);
    // A difference of 1 leaves room for rounding in the colour conversion. ToTrueColor is needed
    // because a greyscale file decodes to a paletted image, while the PPM holds three bytes a
    // pixel.
    EXPECT_LE(LargestDifference(ToTrueColor(decoded), expected), 1);
    if (c.components == 1) {
      // The palette must be the full ramp, entry n being grey n, so that a pixel's index is also
      // its grey level.
      ASSERT_EQ(decoded.palette.size(), 256u);
      for (int level = 0; level < 256; ++level) {
        auto grey = static_cast<std::uint8_t>(level);
        EXPECT_EQ(decoded.palette[static_cast<std::size_t>(level)], (Rgb{grey, grey, grey}));
      }
    } else {
      EXPECT_FALSE(decoded.IsPaletted());
    }
  }
}

// --- EXIF orientation ---

constexpr std::uint8_t kApp0 = 0xE0;  // JFIF
constexpr std::uint8_t kApp1 = 0xE1;  // Exif or XMP

// A header segment: FF, the marker, the big-endian length (counting itself) and the payload.
Bytes SegmentBytes(std::uint8_t marker, const Bytes& payload) {
  // The field has 16 bits, so a payload may hold at most 65533 bytes; a longer one would lose the
  // length's upper bits. The 32-byte Exif payloads built below give 34, written 00 22.
  std::size_t length = payload.size() + 2;
  Bytes segment{0xFF, marker, std::uint8_t(length >> 8), std::uint8_t(length & 0xFF)};
  segment.insert(segment.end(), payload.begin(), payload.end());
  return segment;
}

// The TIFF structure of an Exif block whose first directory holds one entry: `tag` of `type` and
// `count`, its value in the first bytes of the value field.
Bytes ExifTiff(bool bigEndian, std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
  Bytes tiff;
  auto put = [&](std::uint32_t number, int size) {
    for (int i = 0; i < size; ++i) {
      // Big-endian starts with the highest byte, little-endian with the lowest: 0x0112 in two
      // bytes uses shifts 8 and 0 and gives 01 12, or shifts 0 and 8 and gives 12 01.
      int shift = 8 * (bigEndian ? size - 1 - i : i);
      tiff.push_back(std::uint8_t(number >> shift));
    }
  };
  tiff.push_back(bigEndian ? 'M' : 'I');
  tiff.push_back(bigEndian ? 'M' : 'I');
  put(42, 2);
  put(8, 4);  // the first directory follows the header
  put(1, 2);  // one entry
  put(tag, 2);
  put(type, 2);
  put(count, 4);
  // Type 3 is a 16-bit number, which sits at the start of the four-byte field in either byte
  // order. Written as four big-endian bytes, 6 would be 00 00 00 06 and read back as 0; this way
  // it is 00 06 00 00.
  if (type == 3) {
    put(value, 2);
    put(0, 2);
  } else {
    put(value, 4);
  }
  put(0, 4);  // no next directory
  return tiff;
}

Bytes ExifPayload(const Bytes& tiff) {
  // Offsets inside the TIFF structure count from its byte-order mark, so these six bytes are not
  // part of them.
  Bytes payload{'E', 'x', 'i', 'f', 0, 0};
  payload.insert(payload.end(), tiff.begin(), tiff.end());
  return payload;
}

// The file with the segment inserted after the start-of-image marker, or after its first header segment
// (JFIF or Adobe).
Bytes WithSegment(const Bytes& file, const Bytes& segment, bool afterFirstSegment) {
  std::size_t at = 2;
  if (afterFirstSegment) {
    std::vector<Segment> segments = HeaderSegments(file);
    EXPECT_TRUE(segments.front().marker == kApp0 || segments.front().marker == kApp14);
    // The length leaves out the 0xFF and the marker, hence the extra 2: a first segment at 2 with
    // length 16 ends at 20, where the next one begins. The file must have at least one header
    // segment.
    at = segments.front().at + 2 + segments.front().length;
  }
  Bytes out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at));
  out.insert(out.end(), segment.begin(), segment.end());
  out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
  return out;
}

// The file as ImageMagick's -auto-orient and as Pillow's ImageOps.exif_transpose show it.
Image UprightByImageMagick(const std::string& path) {
  std::string ppm = RunOrFail(std::string(kImageMagick) + " " + Quote(path) + " -auto-orient -colorspace sRGB "
                              "-depth 8 ppm:-");
  return DecodePnm(Bytes(ppm.begin(), ppm.end()));
}
Image UprightByPillow(const std::string& path) {
  // The PPM is built in memory and written through stdout's binary buffer, so that no text
  // encoding touches the pixel bytes.
  std::string ppm = RunOrFail(std::string(kPython) +
                              " -c 'import sys, io; from PIL import Image, ImageOps; "
                              "out = io.BytesIO(); ImageOps.exif_transpose(Image.open(sys.argv[1])).convert(\"RGB\")"
                              ".save(out, \"PPM\"); sys.stdout.buffer.write(out.getvalue())' " + Quote(path));
  return DecodePnm(Bytes(ppm.begin(), ppm.end()));
}

// Runs all eight orientations on each layout. Byte order and place of the Exif segment alternate
// together: odd orientations are little-endian and directly after the start marker, even ones
// big-endian and after the first segment.
TEST(JpegDecode, ShowsThePictureUprightByItsExifOrientation) {
  struct Layout {
    const char* name;
    const char* options;  // ImageMagick's, for the file
    bool pillowAgrees;    // Pillow turns CMYK into red, green, blue its own way
  };
  const Layout layouts[] = {
      {"colour 4:2:0", "-sampling-factor 2x2 -quality 92", true},
      {"greyscale", "-colorspace Gray", true},
      {"YCCK", "-colorspace CMYK", false},
  };
  TempDir dir;
  // The sides differ, so a missing quarter turn shows in the size. Neither is a multiple of 8, so
  // padding at the right and bottom of the stored blocks would show if it were turned into view.
  WriteBytes(dir.File("in.ppm"), EncodePpm(Picture(21, 10)));
  for (const Layout& layout : layouts) {
    std::string plainPath = dir.File("plain.jpg");
    RunOrFail(std::string(kImageMagick) + " " + Quote(dir.File("in.ppm")) + " " + layout.options + " " +
              Quote(plainPath));
    const Bytes plain = ReadBytes(plainPath);
    for (int orientation = 1; orientation <= 8; ++orientation) {
      bool bigEndian = orientation % 2 == 0;
      SCOPED_TRACE(std::string(layout.name) + ", orientation " + std::to_string(orientation) +
                   (bigEndian ? ", big-endian after the first segment" : ", little-endian first"));
      Bytes exif = SegmentBytes(kApp1, ExifPayload(ExifTiff(bigEndian, 0x0112, 3, 1, std::uint32_t(orientation))));
      std::string path = dir.File("oriented.jpg");
      WriteBytes(path, WithSegment(plain, exif, bigEndian));

      Image decoded = ToTrueColor(DecodeJpeg(ReadBytes(path)));
      // Orientations 5 to 8 exchange rows and columns; 2 to 4 only mirror or turn by half and keep
      // 21 x 10.
      bool turned = orientation >= 5;
      ASSERT_EQ(decoded.width, turned ? 10 : 21);
      ASSERT_EQ(decoded.height, turned ? 21 : 10);
      Image magick = UprightByImageMagick(path);
      ASSERT_EQ(magick.width, decoded.width);
      EXPECT_LE(LargestDifference(decoded, magick), 1);
      if (layout.pillowAgrees) {
        Image pillow = UprightByPillow(path);
        ASSERT_EQ(pillow.width, decoded.width);
        EXPECT_LE(LargestDifference(decoded, pillow), 1);
      }
    }
  }
}

TEST(JpegDecode, ABrokenOrAbsentExifBlockLeavesThePictureAsStored) {
  TempDir dir;
  WriteBytes(dir.File("in.ppm"), EncodePpm(Picture(21, 10)));
  RunOrFail(std::string(kImageMagick) + " " + Quote(dir.File("in.ppm")) + " " + Quote(dir.File("plain.jpg")));
  const Bytes plain = ReadBytes(dir.File("plain.jpg"));
  const Image asStored = DecodeJpeg(plain);
  ASSERT_EQ(asStored.width, 21);

  // Orientation 6 in 26 little-endian bytes, which the cases damage by offset: byte order at 0,
  // the 42 at 2, directory offset at 4, entry count at 8, then the 12-byte entry from 10 to 21 and
  // the next-directory offset at 22.
  const Bytes good = ExifTiff(false, 0x0112, 3, 1, 6);
  auto changed = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    Bytes tiff = good;
    // Overwrites in place and never lengthens, so `at` plus the number of bytes must stay within
    // the 26. The directory offset patched to F0 00 00 00, for example, reads as 240, far past the
    // end.
    std::copy(bytes.begin(), bytes.end(), tiff.begin() + static_cast<std::ptrdiff_t>(at));
    return ExifPayload(tiff);
  };
  // Sixteen bytes end inside the entry's count field (14 to 17), so the directory announces an
  // entry that is not wholly there.
  Bytes cutDirectory = ExifPayload(Bytes(good.begin(), good.begin() + 16));
  Bytes xmp{'h', 't', 't', 'p', ':', '/', '/', 'n', 's', '.', 'a', 'd', 'o', 'b', 'e', '.', 'c', 'o', 'm', '/'};
  struct Case {
    const char* name;
    Bytes payload;  // of the APP1 segment
  };
  const std::vector<Case> cases{
      {"an XMP segment", xmp},
      {"the Exif name alone", ExifPayload({})},
      {"an unknown byte order", changed(0, {'I', 'M'})},
      {"no 42 after the byte order", changed(2, {43, 0})},
      {"the directory past the end", changed(4, {0xF0, 0, 0, 0})},
      {"more entries than the block holds", changed(8, {0xFF, 0xFF})},
      {"the directory cut in its entry", cutDirectory},
      {"orientation 0", ExifPayload(ExifTiff(false, 0x0112, 3, 1, 0))},
      {"orientation 9", ExifPayload(ExifTiff(true, 0x0112, 3, 1, 9))},
      {"an orientation of text", ExifPayload(ExifTiff(false, 0x0112, 2, 1, 6))},
      {"two orientation values", ExifPayload(ExifTiff(false, 0x0112, 3, 2, 6))},
      {"another tag only", ExifPayload(ExifTiff(false, 0x0110, 3, 1, 6))},
  };
  Bytes turned = WithSegment(plain, SegmentBytes(kApp1, ExifPayload(good)), false);
  // The control for the cases below: a decoder that ignored Exif altogether would pass all of
  // them.
  ASSERT_EQ(DecodeJpeg(turned).width, 10) << "the unbroken block turns the picture";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image decoded = DecodeJpeg(WithSegment(plain, SegmentBytes(kApp1, c.payload), false));
    EXPECT_EQ(decoded.width, 21);
    EXPECT_EQ(decoded.height, 10);
    // Compared exactly, with no tolerance, because the compressed data is the same in both files.
    EXPECT_TRUE(decoded.pixels == asStored.pixels);
  }
  // Only the first Exif block counts; one after the first scan is not looked at.
  Bytes twoBlocks = WithSegment(turned, SegmentBytes(kApp1, ExifPayload(ExifTiff(false, 0x0112, 3, 1, 1))), false);
  // The block with orientation 1 was inserted at offset 2, ahead of the one with 6. A decoder that
  // let the later block win would give a width of 10.
  EXPECT_EQ(DecodeJpeg(twoBlocks).width, 21);
}

TEST(JpegEncode, WritesBaseline444AtQuality90ThatOtherToolsRead) {
  TempDir dir;
  Image picture = Picture(37, 21);
  Bytes file = EncodeJpeg(picture);
  std::vector<Segment> segments = HeaderSegments(file);
  const Segment* frame = FindSegment(segments, kSof0);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(FindSegment(segments, kSof2), nullptr);
  // Height and width are big-endian, and both 21 and 37 fit in a byte, so the low byte at field +
  // 1 is enough.
  EXPECT_EQ(file[frame->at + kSofHeightField + 1], 21);
  EXPECT_EQ(file[frame->at + kSofWidthField + 1], 37);
  ASSERT_EQ(file[frame->at + kSofComponentsField], 3);
  for (std::size_t component = 0; component < 3; ++component) {
    // After the count at 9 come three bytes per component: id, sampling, table. The sampling bytes
    // are therefore at 11, 14 and 17, each with the horizontal factor in its high half and the
    // vertical in its low half.
    EXPECT_EQ(file[frame->at + kSofComponentsField + 2 + 3 * component], 0x11) << component;  // 1 x 1 sampling
  }

  std::string path = dir.File("ours.jpg");
  WriteBytes(path, file);
  // A JPEG does not store its quality; ImageMagick estimates it from the quantisation tables, so
  // the 90 here checks the tables written.
  EXPECT_EQ(RunOrFail(std::string(kIdentify) + " -format '%Q %[jpeg:sampling-factor]' " + Quote(path)), "90 1x1,1x1,1x1");
  Image ours = DecodeJpeg(file);
  EXPECT_LE(LargestDifference(DecodeWithImageMagick(path), ours), 1);
  std::string pillow = RunOrFail(std::string(kPython) +
                                 " -c 'import sys; from PIL import Image; "
                                 "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert(\"RGB\").tobytes())' " +
                                 Quote(path));
  // Pillow's tobytes gives bare RGB bytes without a header, so the copy supplies the width and
  // height and only its pixels are replaced.
  Image pillowImage = ours;
  pillowImage.pixels.assign(pillow.begin(), pillow.end());
  EXPECT_LE(LargestDifference(pillowImage, ours), 1);
  // As close to the picture as ImageMagick's own file at the same settings.
  WriteBytes(dir.File("in.ppm"), EncodePpm(picture));
  RunOrFail(std::string(kImageMagick) + " " + Quote(dir.File("in.ppm")) + " -quality 90 -sampling-factor 1x1 " +
            Quote(dir.File("theirs.jpg")));
  // Both errors are measured against the source picture, as mean differences per colour sample;
  // ours may be at most slightly worse, by less than 0.2 of a level.
  EXPECT_LT(MeanDifference(ours, picture), MeanDifference(DecodeWithImageMagick(dir.File("theirs.jpg")), picture) + 0.2);
}

TEST(JpegEncode, ExpandsAPalettedImage) {
  Image paletted;
  paletted.width = 16;
  paletted.height = 8;
  paletted.palette = {{250, 10, 10}, {10, 250, 10}, {10, 10, 250}, {128, 128, 128}};
  // 128 indices fill 16 x 8, and i / 32 gives each of the four colours 32 pixels, that is two full
  // rows.
  for (int i = 0; i < 128; ++i) paletted.pixels.push_back(static_cast<std::uint8_t>(i / 32));
  Image decoded = DecodeJpeg(EncodeJpeg(paletted));
  // A one-component file would come back with a palette, so this also shows that the colours were
  // written as more than grey.
  EXPECT_FALSE(decoded.IsPaletted());
  EXPECT_LT(MeanDifference(decoded, ToTrueColor(paletted)), 3.0);
}

TEST(JpegEncode, RefusesAnEmptyImage) {
  try {
    EncodeJpeg(Image{});
    // Reached only when EncodeJpeg returns normally; an exception of another type is not caught
    // here and fails the test through GoogleTest.
    ADD_FAILURE() << "encoded an empty image";
  } catch (const RuntimeError& error) {
    // An empty image is the caller's mistake, so the number differs from the kErrInvalidPicture
    // that refused files give.
    EXPECT_EQ(error.Number(), kErrInvalidCall);
  }
}

}  // namespace
}  // namespace vitrello
