// SPDX-License-Identifier: GPL-3.0-or-later
// The JPEG codec on damaged and hostile files: libjpeg's warnings as djpeg gives them, the scan limit, a
// table of hostile files, and small files declaring the largest picture that opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "codecs/jpeg_codec.h"
#include "tests/engine/jpeg_test_files.h"
#include "tests/support/hostile_files.h"
#include "tests/support/test_files.h"

namespace vitrello {
namespace {

using testing::EncodePpm;
using testing::kImageMagick;
using testing::Quote;
using testing::ReadBytes;
using testing::RunOrFail;
using testing::TempDir;
using testing::WriteBytes;
using namespace testing::jpeg;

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

}  // namespace
}  // namespace vitrello
