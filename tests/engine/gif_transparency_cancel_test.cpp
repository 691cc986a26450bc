// SPDX-License-Identifier: GPL-3.0-or-later
// What Cancel Transparency finds in a file and what it clears: the block at 781 of the program's own
// files, the first image's Graphic Control Extension of other GIF 89a files and every later frame's of an
// animation, and nothing in files that are no GIF 89a.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "codecs/gif_codec.h"
#include "tests/support/test_files.h"
#include "transparency/gif_transparency.h"

namespace vitrello::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Join(const std::vector<Bytes>& parts) {
  Bytes joined;
  for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

// A 1 x 1 GIF 89a with a global table of `entries` colours (0: none), the given blocks, one image of
// index 0 unless told otherwise, and the trailer.
Bytes Gif89a(int entries, const std::vector<Bytes>& blocks, bool withImage = true) {
  std::uint8_t packed = 0;
  int size = 0;
  if (entries > 0) {
    while ((2 << size) < entries) ++size;
    packed = static_cast<std::uint8_t>(0x80 | size);
  }
  Bytes gif{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, packed, 0, 0};
  if (entries > 0) {
    for (int i = 0; i < (2 << size); ++i) {
      gif.insert(gif.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 40});
    }
  }
  const Bytes image{0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00};
  return Join({gif, Join(blocks), withImage ? image : Bytes{}, {0x3B}});
}

Bytes Control(std::uint8_t flags) { return {0x21, 0xF9, 0x04, flags, 0x00, 0x00, 0x00, 0x00}; }
const Bytes kComment{0x21, 0xFE, 0x03, 'a', 'b', 'c', 0x02, 'd', 'e', 0x00};
const Bytes kLoop{0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
                  0x03, 0x01, 0x00, 0x00, 0x00};
const Bytes kPlainText{0x21, 0x01, 0x0C, 0, 0, 0, 0, 8, 0, 8, 0, 8, 8, 1, 0, 0x01, 'x', 0x00};

// The offset of the block at the front of `blocks` in a file with a table of `entries` colours.
std::size_t AfterTable(int entries) { return 13 + 3 * static_cast<std::size_t>(entries); }

struct Found {
  GifTransparency state;
  Bytes after;  // the file after ClearTransparency when found on; as it was otherwise
};

Found CancelIn(const Bytes& bytes) {
  TempDir dir;
  const std::string path = dir.File("file.gif");
  WriteBytes(path, bytes);
  GifTransparencyFile file(path);
  GifTransparency state = file.FindTransparency();
  if (state == GifTransparency::kOn) file.ClearTransparency();
  file.Close();
  return {state, ReadBytes(path)};
}

TEST(FindTransparency, OtherProgramsFilesAreWalkedToTheFirstImagesControlBlock) {
  struct Case {
    const char* name;
    Bytes file;
    GifTransparency state;
    std::size_t flagsAt;  // the byte that changes, when on
    std::uint8_t cleared;
  };
  const std::size_t t4 = AfterTable(4);
  const Case cases[] = {
      {"disposal kept", Gif89a(4, {Control(0x0D)}), GifTransparency::kOn, t4 + 3, 0x0C},
      {"user input kept", Gif89a(4, {Control(0x03)}), GifTransparency::kOn, t4 + 3, 0x02},
      {"after a comment and a loop", Gif89a(4, {kComment, kLoop, Control(0x05)}), GifTransparency::kOn,
       t4 + kComment.size() + kLoop.size() + 3, 0x04},
      {"no global table", Gif89a(0, {Control(0x01)}), GifTransparency::kOn, 13 + 3, 0x00},
      {"the last of two control blocks", Gif89a(4, {Control(0x00), Control(0x09)}), GifTransparency::kOn,
       t4 + 8 + 3, 0x08},
      {"flag off", Gif89a(4, {Control(0x04)}), GifTransparency::kOff, 0, 0},
      {"no control block", Gif89a(4, {kComment}), GifTransparency::kOff, 0, 0},
      {"control block taken by plain text", Gif89a(4, {Control(0x01), kPlainText}), GifTransparency::kOff, 0, 0},
      {"no image", Gif89a(4, {Control(0x01)}, false), GifTransparency::kOff, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Found found = CancelIn(c.file);
    EXPECT_EQ(found.state, c.state);
    Bytes expected = c.file;
    if (c.state == GifTransparency::kOn) expected[c.flagsAt] = c.cleared;
    EXPECT_EQ(found.after, expected);
  }
}

TEST(FindTransparency, BrokenBlocksAndOtherFormatsAreNotGif89a) {
  const Bytes good = Gif89a(4, {kComment, Control(0x01)});
  Bytes gif87a = good;
  gif87a[4] = '7';
  const std::size_t t4 = AfterTable(4);
  Bytes unknownBlock = good;
  unknownBlock[t4] = 0x00;
  const std::pair<const char*, Bytes> cases[] = {
      {"GIF 87a", gif87a},
      {"empty", {}},
      {"signature only", Bytes(good.begin(), good.begin() + 6)},
      {"ends in the table", Bytes(good.begin(), good.begin() + 20)},
      {"ends in a comment", Bytes(good.begin(), good.begin() + static_cast<long>(t4 + 7))},
      {"ends after the control block",
       Bytes(good.begin(), good.begin() + static_cast<long>(t4 + kComment.size() + 8))},
      {"unknown block", unknownBlock},
      {"BMP", Bytes{'B', 'M', 0x21, 0x01}},
  };
  for (const auto& [name, bytes] : cases) {
    Found found = CancelIn(bytes);
    EXPECT_EQ(found.state, GifTransparency::kNotGif89a) << name;
    EXPECT_EQ(found.after, bytes) << name;
  }
}

// The program's own file: a 256-entry table and the patch's block at 781, whose flags byte alone counts.
TEST(FindTransparency, TheProgramsOwnFilesUseTheBlockAt781) {
  Image image;
  image.width = 4;
  image.height = 2;
  for (int i = 0; i < 256; ++i) image.palette.push_back(Rgb{static_cast<std::uint8_t>(i), 0, 0});
  image.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  TempDir dir;
  const std::string path = dir.File("saved.gif");
  WriteBytes(path, EncodeGif(image));
  std::uint8_t packed = 0;
  PatchSavedGif(path, GifPatchInput{4, 2, 5, 0, true}, packed);
  const Bytes patched = ReadBytes(path);
  ASSERT_EQ(patched[784], 0x01);
  EXPECT_EQ(DecodeWithPillow(path).transparentIndex, 5);

  Found found = CancelIn(patched);
  EXPECT_EQ(found.state, GifTransparency::kOn);
  Bytes expected = patched;
  expected[784] = 0x00;
  EXPECT_EQ(found.after, expected);
  EXPECT_EQ(CancelIn(expected).state, GifTransparency::kOff);
  WriteBytes(path, expected);
  EXPECT_EQ(DecodeWithPillow(path).transparentIndex, -1);
}

TEST(FindTransparency, AFileFoundOnDecodesWithoutTransparencyAfterTheClear) {
  TempDir dir;
  const std::string path = dir.File("other.gif");
  WriteBytes(path, Gif89a(4, {kComment, kLoop, Control(0x05)}));
  EXPECT_EQ(DecodeWithPillow(path).transparentIndex, 0);
  WriteBytes(path, CancelIn(ReadBytes(path)).after);
  EXPECT_EQ(DecodeWithPillow(path).transparentIndex, -1);
}

// An animation: every frame's control block counts, each cleared; a broken block after the first image
// ends the walk there.
TEST(FindTransparency, EveryFrameOfAnAnimationIsFoundAndCleared) {
  const Bytes image{0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00};
  const Bytes first = Gif89a(4, {kLoop, Control(0x09)});  // disposal background, transparent
  auto animation = [&](std::vector<Bytes> later) {
    Bytes file(first.begin(), first.end() - 1);  // without its trailer
    for (const Bytes& part : later) file.insert(file.end(), part.begin(), part.end());
    file.push_back(0x3B);
    return file;
  };
  const std::size_t firstFlags = AfterTable(4) + kLoop.size() + 3;
  const std::size_t secondFlags = first.size() - 1 + 3;
  const std::size_t thirdFlags = secondFlags + Control(0).size() + image.size();
  struct Case {
    const char* name;
    Bytes file;
    GifTransparency state;
    std::vector<std::size_t> cleared;
  };
  const Case cases[] = {
      {"every frame", animation({Control(0x09), image, Control(0x05), image}), GifTransparency::kOn,
       {firstFlags, secondFlags, thirdFlags}},
      {"a later frame without a control block", animation({image}), GifTransparency::kOn, {firstFlags}},
      {"a broken block after the first frame", animation({Control(0x09), image, {0x21, 0xF9, 0x04}}),
       GifTransparency::kOn, {firstFlags, secondFlags}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Found found = CancelIn(c.file);
    EXPECT_EQ(found.state, c.state);
    Bytes expected = c.file;
    for (std::size_t at : c.cleared) expected[at] = static_cast<std::uint8_t>(expected[at] & ~1);
    EXPECT_EQ(found.after, expected);
  }
  // Off in the first frame and on in the second: on, and the second's flag alone clears.
  Bytes secondOnly = animation({Control(0x09), image});
  secondOnly[firstFlags] = 0x08;
  Found found = CancelIn(secondOnly);
  EXPECT_EQ(found.state, GifTransparency::kOn);
  Bytes expected = secondOnly;
  expected[secondFlags] = 0x08;
  EXPECT_EQ(found.after, expected);
}

TEST(ClearTransparency, RaisesWhenNoTransparencyWasFound) {
  TempDir dir;
  const std::string path = dir.File("plain.gif");
  const Bytes bytes = Gif89a(4, {Control(0x04)});
  WriteBytes(path, bytes);
  GifTransparencyFile file(path);
  EXPECT_EQ(ErrorNumberOf([&] { file.ClearTransparency(); }), kErrInvalidCall);
  EXPECT_EQ(file.FindTransparency(), GifTransparency::kOff);
  EXPECT_EQ(ErrorNumberOf([&] { file.ClearTransparency(); }), kErrInvalidCall);
  file.Close();
  EXPECT_EQ(ReadBytes(path), bytes);
}

}  // namespace
}  // namespace vitrello::testing
