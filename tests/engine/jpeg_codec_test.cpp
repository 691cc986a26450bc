// The JPEG codec against ImageMagick and Pillow: the layouts it reads, what it writes, and hostile files.
#include "imagefiles/jpeg_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "tests/support/hostile_files.h"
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

// Marker codes, the byte after 0xFF.
constexpr std::uint8_t kSof0 = 0xC0;  // baseline frame header
constexpr std::uint8_t kSof2 = 0xC2;  // progressive frame header
constexpr std::uint8_t kSos = 0xDA;   // start of scan
constexpr std::uint8_t kEoi = 0xD9;   // end of image
constexpr std::uint8_t kApp14 = 0xEE;  // Adobe: colour transform in its last byte
// Fields of a frame header, from its marker.
constexpr std::size_t kSofHeightField = 5;      // u16 big-endian
constexpr std::size_t kSofWidthField = 7;       // u16 big-endian
constexpr std::size_t kSofComponentsField = 9;  // count, then 3 bytes per component: id, sampling, table

// The segments before the first scan: where each marker lies.
struct Segment {
  std::uint8_t marker;
  std::size_t at;      // the 0xFF
  std::size_t length;  // the length field's value
};

std::vector<Segment> HeaderSegments(const Bytes& file) {
  std::vector<Segment> segments;
  for (std::size_t at = 2; at + 4 <= file.size() && file[at] == 0xFF;) {
    Segment segment{file[at + 1], at, std::size_t(file[at + 2] << 8 | file[at + 3])};
    segments.push_back(segment);
    if (segment.marker == kSos) break;
    at += 2 + segment.length;
  }
  return segments;
}

const Segment* FindSegment(const std::vector<Segment>& segments, std::uint8_t marker) {
  auto found = std::find_if(segments.begin(), segments.end(), [&](const Segment& s) { return s.marker == marker; });
  return found == segments.end() ? nullptr : &*found;
}

// A true-colour picture with smooth areas and a few edges.
Image Picture(int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool band = (x / 5 + y / 3) % 3 == 0;
      image.pixels.push_back(static_cast<std::uint8_t>(band ? 230 : 20 + 15 * x % 200));
      image.pixels.push_back(static_cast<std::uint8_t>(40 + 25 * y % 180));
      image.pixels.push_back(static_cast<std::uint8_t>(band ? 60 : 200 - 9 * (x + y) % 150));
    }
  }
  return image;
}

int LargestDifference(const Image& a, const Image& b) {
  EXPECT_EQ(a.pixels.size(), b.pixels.size());
  int largest = 0;
  for (std::size_t i = 0; i < std::min(a.pixels.size(), b.pixels.size()); ++i) {
    largest = std::max(largest, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
  }
  return largest;
}

double MeanDifference(const Image& a, const Image& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
  return sum / static_cast<double>(a.pixels.size());
}

std::string InvalidPictureText(const Bytes& file) {
  try {
    DecodeJpeg(file);
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.Number(), kErrInvalidPicture) << error.Text();
    return error.Text();
  }
  ADD_FAILURE() << "decoded without an error";
  return {};
}

TEST(JpegDecode, ReadsTheLayoutsOfOtherToolsAsImageMagickDoes) {
  struct Case {
    const char* name;
    std::string command;     // IN and OUT stand for the files
    std::uint8_t frame;      // the frame header's marker
    int components;
    int adobeTransform;      // -1: no Adobe marker
  };
  const std::string im = std::string(kImageMagick) + " IN ";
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
    WriteBytes(in, EncodePpm(Picture(13, 7)));
    std::string command = c.command;
    command.replace(command.find("IN"), 2, Quote(in));
    command.replace(command.find("OUT"), 3, Quote(out));
    RunOrFail(command);
    Bytes file = ReadBytes(out);
    std::vector<Segment> segments = HeaderSegments(file);
    const Segment* frame = FindSegment(segments, c.frame);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(file[frame->at + kSofComponentsField], c.components);
    const Segment* adobe = FindSegment(segments, kApp14);
    EXPECT_EQ(adobe ? file[adobe->at + 2 + adobe->length - 1] : -1, c.adobeTransform);

    Image decoded = DecodeJpeg(file);
    Image expected = testing::DecodePnm([&] {
      std::string ppm = RunOrFail(std::string(kImageMagick) + " " + Quote(out) + " -colorspace sRGB -depth 8 ppm:-");
      return Bytes(ppm.begin(), ppm.end());
    }());
    ASSERT_EQ(decoded.width, 13);
    ASSERT_EQ(decoded.height, 7);
    EXPECT_LE(LargestDifference(ToTrueColor(decoded), expected), 1);
    if (c.components == 1) {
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

// The last scan of a progressive file, repeated `copies` times in front of the end-of-image marker.
Bytes WithRepeatedLastScan(const Bytes& file, int copies) {
  std::size_t lastScan = 0;
  for (std::size_t at = 0; at + 1 < file.size(); ++at) {
    if (file[at] == 0xFF && file[at + 1] == kSos) lastScan = at;
  }
  std::size_t end = file.size() - 2;
  EXPECT_EQ(file[end + 1], kEoi);
  Bytes scan(file.begin() + static_cast<std::ptrdiff_t>(lastScan), file.begin() + static_cast<std::ptrdiff_t>(end));
  Bytes out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(end));
  for (int i = 0; i < copies; ++i) out.insert(out.end(), scan.begin(), scan.end());
  out.insert(out.end(), {0xFF, kEoi});
  return out;
}

// djpeg's first warning about a file other than one of extraneous bytes, or "" when it gives none.
std::string DjpegWarning(const std::string& path) {
  std::string output = testing::Run("djpeg -outfile /dev/null " + Quote(path) + " 2>&1").output;
  std::size_t at = 0;
  while (at < output.size()) {
    std::size_t end = output.find('\n', at);
    std::string line = output.substr(at, end - at);
    if (!line.empty() && line.find("extraneous bytes") == std::string::npos) return line;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return {};
}

// Damaged data is refused with the warning libjpeg gives, which djpeg shows too; a file whose only
// warning is about extraneous bytes between segments decodes.
TEST(JpegDecode, DamagedDataIsRefusedWithTheWarningDjpegGives) {
  TempDir dir;
  std::string in = dir.File("in.ppm");
  WriteBytes(in, EncodePpm(Picture(64, 48)));
  RunOrFail(std::string(kImageMagick) + " " + Quote(in) + " -quality 90 " + Quote(dir.File("plain.jpg")));
  RunOrFail("cjpeg -restart 1 -outfile " + Quote(dir.File("restarts.jpg")) + " " + Quote(in));
  RunOrFail(std::string(kImageMagick) + " " + Quote(in) + " -interlace JPEG " + Quote(dir.File("progressive.jpg")));
  const Bytes plain = ReadBytes(dir.File("plain.jpg"));
  const Bytes restarts = ReadBytes(dir.File("restarts.jpg"));
  const Bytes progressive = ReadBytes(dir.File("progressive.jpg"));
  const Segment scan = HeaderSegments(plain).back();
  ASSERT_EQ(scan.marker, kSos);
  const std::size_t data = scan.at + 2 + scan.length;

  Bytes overwritten = plain;
  for (std::size_t at = data + 20; at < data + 60; at += 3) overwritten[at] = 0x5A;
  Bytes noData(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(data));
  noData.insert(noData.end(), {0xFF, kEoi});
  Bytes padded(plain.begin(), plain.end() - 2);
  padded.insert(padded.end(), {'p', 'a', 'd', 'd', 'i', 'n', 'g', 0xFF, kEoi});
  Bytes lostRestart = restarts;
  for (std::size_t at = lostRestart.size() / 2; at + 1 < lostRestart.size(); ++at) {
    if (lostRestart[at] == 0xFF && lostRestart[at + 1] >= 0xD0 && lostRestart[at + 1] <= 0xD7) {
      lostRestart[at + 1] = static_cast<std::uint8_t>(0xD0 + (lostRestart[at + 1] - 0xD0 + 3) % 8);
      break;
    }
  }
  struct Case {
    const char* name;
    Bytes file;
    const char* warning;  // part of djpeg's warning; "" for none
  };
  const std::vector<Case> cases{
      {"entropy bytes overwritten", overwritten, nullptr},
      {"scan data removed, end marker kept", noData, "premature end of data segment"},
      {"bytes before the end marker", padded, ""},
      {"a restart marker lost", lostRestart, "instead of RST"},
      {"a scan repeated", WithRepeatedLastScan(progressive, 1), "Inconsistent progression sequence"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.File("damaged.jpg");
    WriteBytes(path, c.file);
    std::string warning = DjpegWarning(path);
    if (c.warning != nullptr) {
      EXPECT_NE(warning.find(c.warning), std::string::npos) << warning;
    }
    if (warning.empty()) {
      EXPECT_EQ(DecodeJpeg(c.file).width, 64);
      continue;
    }
    std::string text = InvalidPictureText(c.file);
    EXPECT_EQ(text.rfind("Invalid picture: JPEG: " + warning, 0), 0u) << text;
  }
}

// A progressive greyscale JPEG of 16 x 16 flat grey in exactly `scans` scans, each a valid step: the DC
// coefficient at 11 bit positions, then each AC coefficient in a band of its own at one bit position or
// more. Its Huffman tables hold one code each: a DC difference of 0, and an end-of-band run of 4 blocks.
Bytes ManyScanJpeg(int scans) {
  auto segment = [](std::uint8_t marker, const Bytes& payload) {
    Bytes bytes{0xFF, marker, std::uint8_t((payload.size() + 2) >> 8), std::uint8_t(payload.size() + 2)};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
  };
  struct Step {
    int start, end, high, low;
  };
  constexpr int kDcLevels = 11;
  std::vector<Step> steps{{0, 0, 0, kDcLevels - 1}};
  for (int low = kDcLevels - 2; low >= 0; --low) steps.push_back({0, 0, low + 1, low});
  int ac = scans - kDcLevels;
  for (int band = 1; band <= 63; ++band) {
    int levels = ac / 63 + (band <= ac % 63 ? 1 : 0);
    steps.push_back({band, band, 0, levels - 1});
    for (int low = levels - 2; low >= 0; --low) steps.push_back({band, band, low + 1, low});
  }
  Bytes oneCode(16, 0);
  oneCode[0] = 1;
  Bytes tables{0x00};
  tables.insert(tables.end(), oneCode.begin(), oneCode.end());
  tables.insert(tables.end(), {0x00, 0x10});
  tables.insert(tables.end(), oneCode.begin(), oneCode.end());
  tables.push_back(0x20);
  Bytes quantisation(65, 1);
  quantisation[0] = 0;
  Bytes file{0xFF, 0xD8};
  for (const Bytes& part : {segment(0xDB, quantisation), segment(kSof2, {8, 0, 16, 0, 16, 1, 1, 0x11, 0}),
                            segment(0xC4, tables)}) {
    file.insert(file.end(), part.begin(), part.end());
  }
  for (const Step& step : steps) {
    Bytes header = segment(kSos, {1, 1, 0, std::uint8_t(step.start), std::uint8_t(step.end),
                                  std::uint8_t(step.high << 4 | step.low)});
    file.insert(file.end(), header.begin(), header.end());
    file.push_back(step.start == 0 ? 0x0F : 0x1F);  // four 1-bit DC codes, or the 3 bits of a run of 4
  }
  file.insert(file.end(), {0xFF, kEoi});
  return file;
}

TEST(JpegDecode, LimitsTheNumberOfScans) {
  TempDir dir;
  for (int scans : {400, 500}) {
    SCOPED_TRACE(scans);
    std::string path = dir.File("scans.jpg");
    WriteBytes(path, ManyScanJpeg(scans));
    EXPECT_EQ(DjpegWarning(path), "");
    Image decoded = DecodeJpeg(ManyScanJpeg(scans));
    EXPECT_EQ(decoded.width, 16);
    EXPECT_EQ(decoded.PixelColor(9, 9), (Rgb{128, 128, 128}));
  }
  std::string text = InvalidPictureText(ManyScanJpeg(501));
  EXPECT_NE(text.find("more than 500 scans"), std::string::npos) << text;
}

TEST(JpegDecode, RefusesHostileFiles) {
  TempDir dir;
  std::string in = dir.File("in.ppm");
  std::string out = dir.File("out.jpg");
  WriteBytes(in, EncodePpm(Picture(40, 30)));
  RunOrFail(std::string(kImageMagick) + " " + Quote(in) + " -quality 90 " + Quote(out));
  const Bytes valid = ReadBytes(out);
  std::vector<Segment> segments = HeaderSegments(valid);
  const Segment* frame = FindSegment(segments, kSof0);
  ASSERT_NE(frame, nullptr);
  auto cut = [&](std::size_t length) { return Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length)); };
  auto patched = [&](std::size_t field, std::initializer_list<std::uint8_t> bytes) {
    Bytes file = valid;
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(frame->at + field));
    return file;
  };
  Bytes lossless = valid;
  lossless[frame->at + 1] = 0xC3;

  struct Case {
    const char* name;
    Bytes file;
    const char* text;  // part of the message
  };
  const std::vector<Case> cases{
      {"not a JPEG", {'G', 'I', 'F', '8', '9', 'a'}, "not a JPEG file"},
      {"empty", {}, "not a JPEG file"},
      {"only the start marker", {0xFF, 0xD8}, "ends"},
      {"cut in the header", cut(frame->at + 6), "ends"},
      {"cut at the first scan", cut(segments.back().at + 2 + segments.back().length), "cannot hold"},
      {"cut in the image data", cut(valid.size() / 2), "ends"},
      {"cut before the end marker", cut(valid.size() - 2), "ends"},
      {"height 0", patched(kSofHeightField, {0, 0}), "Empty JPEG image"},
      {"beyond the pixel limit", patched(kSofHeightField, {0xFD, 0xE8, 0xFD, 0xE8}), "exceeds the limit"},
      {"lossless process", lossless, "Unsupported JPEG process"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = InvalidPictureText(c.file);
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
  }
}

// The file with its frame header's size replaced.
Bytes WithFrameSize(Bytes file, int width, int height) {
  std::vector<Segment> segments = HeaderSegments(file);
  const Segment* frame = FindSegment(segments, kSof0);
  if (frame == nullptr) frame = FindSegment(segments, kSof2);
  EXPECT_NE(frame, nullptr);
  if (frame == nullptr) return file;
  file[frame->at + kSofHeightField] = std::uint8_t(height >> 8), file[frame->at + kSofHeightField + 1] = std::uint8_t(height);
  file[frame->at + kSofWidthField] = std::uint8_t(width >> 8), file[frame->at + kSofWidthField + 1] = std::uint8_t(width);
  return file;
}

// Small files whose frames are the largest picture that opens, or larger: each is refused before the
// picture is allocated, for every block of every component takes at least a bit of data.
std::vector<testing::HostileFile> LargePicturesWithoutTheirData() {
  TempDir dir;
  std::string in = dir.File("in.ppm");
  WriteBytes(in, EncodePpm(Picture(16, 16)));
  RunOrFail(std::string(kImageMagick) + " " + Quote(in) + " " + Quote(dir.File("baseline.jpg")));
  RunOrFail(std::string(kImageMagick) + " " + Quote(in) + " -interlace JPEG " + Quote(dir.File("progressive.jpg")));
  Bytes baseline = ReadBytes(dir.File("baseline.jpg"));
  Segment scan = HeaderSegments(baseline).back();
  Bytes noData(baseline.begin(), baseline.begin() + static_cast<std::ptrdiff_t>(scan.at + 2 + scan.length));
  noData.insert(noData.end(), {0xFF, kEoi});
  Bytes progressive = ReadBytes(dir.File("progressive.jpg"));
  return {
      {"progressive, 16384 x 8192", WithFrameSize(progressive, 16384, 8192),
       "Corrupt JPEG data: premature end of data segment: "},
      {"baseline without its data, 16384 x 8192", WithFrameSize(noData, 16384, 8192),
       "Corrupt JPEG data: premature end of data segment: 2 bytes of image data cannot hold the 16384 x 8192 "
       "picture's"},
      {"499 scans, 16384 x 8192", WithFrameSize(ManyScanJpeg(499), 16384, 8192),
       "cannot hold the 16384 x 8192 picture's 2097152 blocks"},
      {"progressive, 32768 x 4096", WithFrameSize(progressive, 32768, 4096), "32768 x 4096"},
  };
}

TEST(JpegDecode, LargePicturesWithoutTheirDataAreRefusedBeforeTheyAreAllocated) {
  for (const testing::HostileFile& c : LargePicturesWithoutTheirData()) {
    SCOPED_TRACE(c.name);
    std::string text = InvalidPictureText(c.bytes);
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
  }
  testing::ExpectRefusedCheaplyByTheBatch(LargePicturesWithoutTheirData(), "large.jpg");
}

// --- EXIF orientation ---

constexpr std::uint8_t kApp0 = 0xE0;  // JFIF
constexpr std::uint8_t kApp1 = 0xE1;  // Exif or XMP

// A header segment: FF, the marker, the big-endian length (counting itself) and the payload.
Bytes SegmentBytes(std::uint8_t marker, const Bytes& payload) {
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
  std::string ppm = RunOrFail(std::string(kPython) +
                              " -c 'import sys, io; from PIL import Image, ImageOps; "
                              "out = io.BytesIO(); ImageOps.exif_transpose(Image.open(sys.argv[1])).convert(\"RGB\")"
                              ".save(out, \"PPM\"); sys.stdout.buffer.write(out.getvalue())' " + Quote(path));
  return DecodePnm(Bytes(ppm.begin(), ppm.end()));
}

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

  const Bytes good = ExifTiff(false, 0x0112, 3, 1, 6);
  auto changed = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    Bytes tiff = good;
    std::copy(bytes.begin(), bytes.end(), tiff.begin() + static_cast<std::ptrdiff_t>(at));
    return ExifPayload(tiff);
  };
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
  ASSERT_EQ(DecodeJpeg(turned).width, 10) << "the unbroken block turns the picture";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image decoded = DecodeJpeg(WithSegment(plain, SegmentBytes(kApp1, c.payload), false));
    EXPECT_EQ(decoded.width, 21);
    EXPECT_EQ(decoded.height, 10);
    EXPECT_TRUE(decoded.pixels == asStored.pixels);
  }
  // Only the first Exif block counts; one after the first scan is not looked at.
  Bytes twoBlocks = WithSegment(turned, SegmentBytes(kApp1, ExifPayload(ExifTiff(false, 0x0112, 3, 1, 1))), false);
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
  EXPECT_EQ(file[frame->at + kSofHeightField + 1], 21);
  EXPECT_EQ(file[frame->at + kSofWidthField + 1], 37);
  ASSERT_EQ(file[frame->at + kSofComponentsField], 3);
  for (std::size_t component = 0; component < 3; ++component) {
    EXPECT_EQ(file[frame->at + kSofComponentsField + 2 + 3 * component], 0x11) << component;  // 1 x 1 sampling
  }

  std::string path = dir.File("ours.jpg");
  WriteBytes(path, file);
  EXPECT_EQ(RunOrFail(std::string(kIdentify) + " -format '%Q %[jpeg:sampling-factor]' " + Quote(path)), "90 1x1,1x1,1x1");
  Image ours = DecodeJpeg(file);
  EXPECT_LE(LargestDifference(DecodeWithImageMagick(path), ours), 1);
  std::string pillow = RunOrFail(std::string(kPython) +
                                 " -c 'import sys; from PIL import Image; "
                                 "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert(\"RGB\").tobytes())' " +
                                 Quote(path));
  Image pillowImage = ours;
  pillowImage.pixels.assign(pillow.begin(), pillow.end());
  EXPECT_LE(LargestDifference(pillowImage, ours), 1);
  // As close to the picture as ImageMagick's own file at the same settings.
  WriteBytes(dir.File("in.ppm"), EncodePpm(picture));
  RunOrFail(std::string(kImageMagick) + " " + Quote(dir.File("in.ppm")) + " -quality 90 -sampling-factor 1x1 " +
            Quote(dir.File("theirs.jpg")));
  EXPECT_LT(MeanDifference(ours, picture), MeanDifference(DecodeWithImageMagick(dir.File("theirs.jpg")), picture) + 0.2);
}

TEST(JpegEncode, ExpandsAPalettedImage) {
  Image paletted;
  paletted.width = 16;
  paletted.height = 8;
  paletted.palette = {{250, 10, 10}, {10, 250, 10}, {10, 10, 250}, {128, 128, 128}};
  for (int i = 0; i < 128; ++i) paletted.pixels.push_back(static_cast<std::uint8_t>(i / 32));
  Image decoded = DecodeJpeg(EncodeJpeg(paletted));
  EXPECT_FALSE(decoded.IsPaletted());
  EXPECT_LT(MeanDifference(decoded, ToTrueColor(paletted)), 3.0);
}

TEST(JpegEncode, RefusesAnEmptyImage) {
  try {
    EncodeJpeg(Image{});
    ADD_FAILURE() << "encoded an empty image";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.Number(), kErrInvalidCall);
  }
}

}  // namespace
}  // namespace vitrello
