// SPDX-License-Identifier: GPL-3.0-or-later
// The in-place transparency patch of saved GIF files and the switch that turns it off again.
#include "transparency/gif_transparency.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "tests/support/restricted_run.h"
#include "tests/support/test_files.h"

namespace vitrello {
namespace {

using testing::ErrorNumberOf;

using testing::Quote;
using testing::ReadBytes;
using testing::RunOrFail;
using testing::TempDir;
using testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

// A file laid out as the imaging component writes a GIF: "GIF87a", a screen descriptor that the patch
// must overwrite, a 768-byte colour table, `at781` at 781, a patterned tail and the trailer 0x3B last.
// Files shorter than 782 bytes are the first bytes of that layout.
Bytes GifShapedFile(std::size_t length, std::uint8_t at781 = 0x2C) {
  // The buffer starts with at least 782 bytes so the fixed offsets below can be filled for a short
  // request too; the resize at the end cuts it back. A request for 500 therefore gives the first
  // 500 bytes of the layout, with neither a byte at 781 nor a trailer.
  Bytes bytes(std::max<std::size_t>(length, 782));
  const Bytes header{'G', 'I', 'F', '8', '7', 'a', 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
  std::copy(header.begin(), header.end(), bytes.begin());
  // The table covers 13 to 780, which is 256 entries of 3 bytes, so the first block of the file
  // lies at 13 + 768 = 781.
  for (std::size_t i = 13; i < 781; ++i) bytes[i] = static_cast<std::uint8_t>(i * 5 + 1);
  bytes[781] = at781;
  // i * 7 alone repeats after 256 bytes. Adding i / 256 makes neighbouring 256-byte stretches
  // differ, so a tail moved by the wrong distance, even by exactly 256, shows up in a comparison.
  for (std::size_t i = 782; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  // At length 782 the last byte is the one at 781, so writing a trailer there would replace
  // `at781`.
  if (length > 782) bytes[length - 1] = 0x3B;
  bytes.resize(length);
  return bytes;
}

// Copies `count` bytes starting at `from`. The caller must keep from + count within the vector, as
// the iterators are not checked; the tests assert the size first where it is in doubt.
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t count) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

const Bytes kSignature89a{'G', 'I', 'F', '8', '9', 'a'};

// A 120 x 80 picture with index 12 chosen, a source packed byte of 0xF7 and aspect 0.
const GifPatchInput kExample{.imageWidth = 120, .imageHeight = 80, .transpIndex = 12, .sourceAspect = 0,
                             .backgroundChosen = true};

// The bytes of a patch that inserted the block: the original with 6-12 and the signature rewritten,
// the block at 781, the old bytes from 781 on shifted by 8, then `fill` spaces.
Bytes ExpectedInsertion(const Bytes& original, const Bytes& descriptor, const Bytes& block,
                        std::size_t fill) {
  // The original must hold at least 781 bytes. The tail is taken from the untouched original, so
  // the old byte at 781 lands at 789 and the original's last byte is followed directly by the
  // spaces.
  Bytes expected = Slice(original, 0, 781);
  std::copy(kSignature89a.begin(), kSignature89a.end(), expected.begin());
  std::copy(descriptor.begin(), descriptor.end(), expected.begin() + 6);
  expected.insert(expected.end(), block.begin(), block.end());
  expected.insert(expected.end(), original.begin() + 781, original.end());
  expected.insert(expected.end(), fill, 0x20);
  return expected;
}

// Spells the insertion out field by field for one length. The tail from 781 on is 3000 - 781 =
// 2219 bytes, or 277 steps of 8 and 3 bytes over, so 5 spaces complete the last step: 3000 + 8 + 5
// = 3013.
TEST(PatchSavedGif, InsertsTheBlockAfterTheColourTableAndPadsTheEndToWholeBlocks) {
  TempDir dir;
  const std::string path = dir.File("saved.gif");
  const Bytes original = GifShapedFile(3000);
  WriteBytes(path, original);
  std::uint8_t sourcePacked = 0xF7;

  PatchSavedGif(path, kExample, sourcePacked);

  const Bytes patched = ReadBytes(path);
  ASSERT_EQ(patched.size(), 3013u);
  EXPECT_EQ(Slice(patched, 0, 6), kSignature89a);
  // Width 120 and height 80 as little-endian words, the packed byte, then index 12 as the
  // background colour and the aspect byte.
  EXPECT_EQ(Slice(patched, 6, 7), (Bytes{0x78, 0x00, 0x50, 0x00, 0xF7, 0x0C, 0x00}));
  EXPECT_EQ(Slice(patched, 13, 768), Slice(original, 13, 768));
  // A Graphic Control Extension: introducer, label, length 4, flags with the transparency bit, a
  // two-byte delay of 0, the transparent index and the terminator.
  EXPECT_EQ(Slice(patched, 781, 8), (Bytes{0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x0C, 0x00}));
  EXPECT_EQ(patched[789], 0x2C);
  EXPECT_EQ(Slice(patched, 789, 3000 - 781), Slice(original, 781, 3000 - 781));
  // The trailer moved from 2999 to 3007 and the padding comes after it, outside the GIF data
  // stream.
  EXPECT_EQ(patched[3007], 0x3B);
  EXPECT_EQ(Slice(patched, 3008, 5), Bytes(5, 0x20));
  EXPECT_EQ(sourcePacked, 0xF7);
}

// The fill is 8 - (length - 781) % 8, so it runs from 1 to 8 and is never 0: a tail that is
// already a whole number of steps still gains 8 spaces. Length 782 has a tail of 1 and gets 7;
// length 789 has a tail of 8 and gets 8; length 1036 has a tail of 255 and gets 1. The cases sit
// on both sides of such steps, and two long files check that the shift holds over large tails.
TEST(PatchSavedGif, InsertionPadsToWholeStepsAndShiftsTheTailByEight) {
  struct Case { std::size_t length, fill, finalLength; };
  for (Case c : {Case{782, 7, 797}, {789, 8, 805}, {790, 7, 805}, {1036, 1, 1045}, {1037, 8, 1053},
                 {1038, 7, 1053}, {1045, 8, 1061}, {1300, 1, 1309}, {100000, 5, 100013},
                 {2'500'003, 2, 2'500'013}}) {
    TempDir dir;
    const std::string path = dir.File("saved.gif");
    const Bytes original = GifShapedFile(c.length);
    WriteBytes(path, original);
    std::uint8_t sourcePacked = 0xF7;
    PatchSavedGif(path, kExample, sourcePacked);

    const Bytes patched = ReadBytes(path);
    EXPECT_EQ(patched.size(), c.finalLength) << c.length;
    EXPECT_EQ(patched, ExpectedInsertion(original, {0x78, 0x00, 0x50, 0x00, 0xF7, 0x0C, 0x00},
                                         {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x0C, 0x00}, c.fill))
        << c.length;
  }
}

// The save writes the patched file at once: the same bytes as the patch of the written file.
TEST(WritePatchedGif, WritesWhatThePatchMakesOfTheSavedFile) {
  // The cases cover the three ways the byte at 781 is handled: 0x2C inserts the block, 0x21 is
  // overwritten by it, and other values leave the place alone. The block would fill 781 to 788, so
  // with 0x21 the lengths 782 and 788 end inside it and 789 holds it exactly.
  struct Case {
    std::size_t length;
    std::uint8_t at781;
  };
  for (Case c : {Case{782, 0x2C}, {789, 0x2C}, {1037, 0x2C}, {3000, 0x2C}, {2'500'003, 0x2C}, {782, 0x21},
                 {788, 0x21}, {789, 0x21}, {2000, 0x21}, {1200, 0x00}, {1200, 0x3B}}) {
    SCOPED_TRACE(std::to_string(c.length) + " bytes, " + std::to_string(c.at781) + " at 781");
    TempDir dir;
    const Bytes saved = GifShapedFile(c.length, c.at781);
    WriteBytes(dir.File("patched.gif"), saved);
    // 0xB3 becomes 0xB7 in the patch, so a writer that failed to hand the new value back would be
    // caught. A start of 0xF7 would stay the same and prove nothing.
    std::uint8_t patchedPacked = 0xB3;
    PatchSavedGif(dir.File("patched.gif"), kExample, patchedPacked);

    WriteBytes(dir.File("written.gif"), {});
    std::uint8_t writtenPacked = 0xB3;
    {
      ByteFile file(dir.File("written.gif"), ByteFile::Mode::kReadWrite);
      WritePatchedGif(file, saved, kExample, writtenPacked);
      file.Close();
    }
    EXPECT_EQ(ReadBytes(dir.File("written.gif")), ReadBytes(dir.File("patched.gif")));
    EXPECT_EQ(writtenPacked, patchedPacked);
  }
  // 781 bytes end at offset 780, so there is no byte at 781 to decide by. The length of 0
  // afterwards shows that the refusal comes before anything is written.
  TempDir dir;
  WriteBytes(dir.File("short.gif"), {});
  ByteFile file(dir.File("short.gif"), ByteFile::Mode::kReadWrite);
  std::uint8_t packed = 0xF7;
  EXPECT_EQ(ErrorNumberOf([&] { WritePatchedGif(file, GifShapedFile(781), kExample, packed); }), kErrPastEndOfFile);
  EXPECT_EQ(file.Length(), 0u);
}

// With 0x21 at 781 the eight bytes there are replaced and nothing moves, so there is no padding
// either. The old block has other flags, another delay and another index than the new one, so a
// field left unwritten would differ from the expected bytes.
TEST(PatchSavedGif, OverwritesAnExtensionAt781AndKeepsTheLength) {
  TempDir dir;
  const std::string path = dir.File("saved.gif");
  Bytes original = GifShapedFile(2000, 0x21);
  const Bytes oldBlock{0x21, 0xF9, 0x04, 0x09, 0x34, 0x12, 0xEE, 0x00};
  std::copy(oldBlock.begin(), oldBlock.end(), original.begin() + 781);
  WriteBytes(path, original);
  std::uint8_t sourcePacked = 0xF7;

  PatchSavedGif(path, kExample, sourcePacked);

  Bytes expected = original;
  std::copy(kSignature89a.begin(), kSignature89a.end(), expected.begin());
  const Bytes descriptor{0x78, 0x00, 0x50, 0x00, 0xF7, 0x0C, 0x00};
  std::copy(descriptor.begin(), descriptor.end(), expected.begin() + 6);
  const Bytes block{0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x0C, 0x00};
  std::copy(block.begin(), block.end(), expected.begin() + 781);
  EXPECT_EQ(ReadBytes(path), expected);
}

// The first patch leaves 0x21 at 781, so the second takes the overwriting path instead of
// inserting again. The packed byte goes from 0x71 to 0x87 in the first run and must stay 0x87 when
// it is fed into the second.
TEST(PatchSavedGif, PatchingTwiceLeavesOneBlock) {
  TempDir dir;
  const std::string path = dir.File("saved.gif");
  WriteBytes(path, GifShapedFile(1500));
  std::uint8_t sourcePacked = 0x71;
  PatchSavedGif(path, kExample, sourcePacked);
  const Bytes once = ReadBytes(path);

  PatchSavedGif(path, kExample, sourcePacked);

  EXPECT_EQ(ReadBytes(path), once);
  EXPECT_EQ(once[789], 0x2C);
  EXPECT_EQ(sourcePacked, 0x87);
}

// The signature is not among the expected changes: without a block in the file it stays GIF87a,
// and only bytes 6 to 12 are rewritten. 0x2B and 0x2D are the neighbours of 0x2C, so a range test
// in place of an exact comparison would fail here.
TEST(PatchSavedGif, OtherByteAt781ChangesOnlyTheScreenDescriptor) {
  for (std::uint8_t at781 : {0x00, 0x3B, 0x2B, 0x2D, 0xFF}) {
    TempDir dir;
    const std::string path = dir.File("saved.gif");
    const Bytes original = GifShapedFile(1200, at781);
    WriteBytes(path, original);
    std::uint8_t sourcePacked = 0xB3;
    PatchSavedGif(path, kExample, sourcePacked);

    Bytes expected = original;
    const Bytes descriptor{0x78, 0x00, 0x50, 0x00, 0xB7, 0x0C, 0x00};
    std::copy(descriptor.begin(), descriptor.end(), expected.begin() + 6);
    EXPECT_EQ(ReadBytes(path), expected) << int{at781};
  }
}

// The flag depends on backgroundChosen alone; index 7 is still written when the flag is 0. An
// index outside 0 to 255 is written as 0 rather than cut to its low byte: 999 would otherwise give
// 0xE7 and -1 would give 0xFF. The same index goes into the screen descriptor at 11 and into the
// block at 787.
TEST(PatchSavedGif, BlockFlagFollowsTheChosenBackgroundAndIndexFollowsTranspIndex) {
  struct Case { bool chosen; std::int16_t transpIndex; std::uint8_t flags, index; };
  for (Case c : {Case{true, 12, 0x01, 12}, {false, 999, 0x00, 0}, {false, 7, 0x00, 7},
                 {true, 0, 0x01, 0}, {true, 255, 0x01, 255}, {false, 256, 0x00, 0},
                 {false, -1, 0x00, 0}}) {
    TempDir dir;
    const std::string path = dir.File("saved.gif");
    WriteBytes(path, GifShapedFile(900));
    GifPatchInput input = kExample;
    input.backgroundChosen = c.chosen;
    input.transpIndex = c.transpIndex;
    std::uint8_t sourcePacked = 0xF7;
    PatchSavedGif(path, input, sourcePacked);

    const Bytes patched = ReadBytes(path);
    EXPECT_EQ(patched[11], c.index) << c.transpIndex;
    EXPECT_EQ(Slice(patched, 781, 8), (Bytes{0x21, 0xF9, 0x04, c.flags, 0x00, 0x00, c.index, 0x00}))
        << c.chosen << " " << c.transpIndex;
  }
}

// 0x1234 shows the low byte first, and a height of -1 shows that the 16 bits are written as they
// are, without a range check. The index 999 becomes 0 at offset 11.
TEST(PatchSavedGif, ScreenFieldsTakeWidthHeightAndAspect) {
  TempDir dir;
  const std::string path = dir.File("saved.gif");
  WriteBytes(path, GifShapedFile(900));
  GifPatchInput input{.imageWidth = 0x1234, .imageHeight = -1, .transpIndex = 999, .sourceAspect = 0x31,
                      .backgroundChosen = false};
  std::uint8_t sourcePacked = 0xF7;
  PatchSavedGif(path, input, sourcePacked);
  EXPECT_EQ(Slice(ReadBytes(path), 6, 7), (Bytes{0x34, 0x12, 0xFF, 0xFF, 0xF7, 0x00, 0x31}));
}

// If bit 7, the global table flag, is set in the source, the other high bits stay and the low
// three become 7: 0xB3 gives 0xB7, 0xF8 gives 0xFF. If it is clear, the rest of the byte is
// dropped and the result is 0x87, as for 0x7F. The file, the caller's variable and
// PatchedPackedFields must agree on the value.
TEST(PatchSavedGif, PackedFieldsGainTheTableFlagAnd256Entries) {
  struct Case { std::uint8_t source, written; };
  for (Case c : {Case{0xF7, 0xF7}, {0xB3, 0xB7}, {0x71, 0x87}, {0x00, 0x87}, {0x7F, 0x87}, {0x80, 0x87},
                 {0xF8, 0xFF}, {0x88, 0x8F}}) {
    TempDir dir;
    const std::string path = dir.File("saved.gif");
    WriteBytes(path, GifShapedFile(900));
    std::uint8_t sourcePacked = c.source;
    PatchSavedGif(path, kExample, sourcePacked);
    EXPECT_EQ(ReadBytes(path)[10], c.written) << int{c.source};
    EXPECT_EQ(sourcePacked, c.written) << int{c.source};
    EXPECT_EQ(PatchedPackedFields(c.source), c.written);
  }
}

// Length 781 is the longest refused, since its last offset is 780. The caller's packed byte must
// survive the failure as well as the file.
TEST(PatchSavedGif, FileWithoutByte781IsRefusedBeforeAnyWrite) {
  for (std::size_t length : {0, 6, 13, 500, 780, 781}) {
    TempDir dir;
    const std::string path = dir.File("short.gif");
    const Bytes original = GifShapedFile(length);
    WriteBytes(path, original);
    std::uint8_t sourcePacked = 0x71;
    // Caught by hand instead of through ErrorNumberOf because the message is checked too: it has
    // to name the path and the actual length.
    try {
      PatchSavedGif(path, kExample, sourcePacked);
      ADD_FAILURE() << length << ": no error";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.Number(), kErrPastEndOfFile) << length;
      EXPECT_NE(error.Text().find(path), std::string::npos) << error.Text();
      EXPECT_NE(error.Text().find(std::to_string(length) + " bytes"), std::string::npos) << error.Text();
    }
    EXPECT_EQ(ReadBytes(path), original) << length;
    EXPECT_EQ(sourcePacked, 0x71) << length;
  }
}

// A missing file must not be created by the attempt, and a directory gives a different error
// number from a missing file.
TEST(PatchSavedGif, FilesThatCannotBeOpenedRaise) {
  TempDir dir;
  std::uint8_t sourcePacked = 0x71;
  EXPECT_EQ(ErrorNumberOf([&] { PatchSavedGif(dir.File("missing.gif"), kExample, sourcePacked); }),
            kErrFileNotFound);
  EXPECT_EQ(ErrorNumberOf([&] { PatchSavedGif(dir.Path().string(), kExample, sourcePacked); }),
            kErrPathFileAccess);
  EXPECT_EQ(sourcePacked, 0x71);
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing.gif")));
}

// With the file size limit at the file's present length, lengthening fails as a full disk does.
TEST(PatchSavedGif, FullDiskShowsBeforeTheTailMoves) {
  TempDir dir;
  const std::string path = dir.File("saved.gif");
  const Bytes original = GifShapedFile(5000);
  WriteBytes(path, original);

  // The limit is set in a child process so that it does not bind the test runner, whose later
  // tests write files too. The child reports the error number as its exit status, with 0 for no
  // error, 100 for a limit that could not be set and 101 for an exception of another type. It
  // leaves through _exit, so the destructors of the locals it shares with the parent, such as
  // `dir`, do not run twice.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // SIGXFSZ ends a process by default; ignored, it lets the write past the limit fail with an
    // error code that the file layer can turn into an exception. Only the soft limit is lowered.
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = original.size();
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(100);
    std::uint8_t sourcePacked = 0xF7;
    int number = 0;
    try {
      PatchSavedGif(path, kExample, sourcePacked);
    } catch (const RuntimeError& error) {
      number = error.Number();
    } catch (...) {
      number = 101;
    }
    ::_exit(number);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kErrDiskFull);

  // The screen descriptor is already rewritten when lengthening fails, but the signature is still
  // GIF87a and the bytes from 781 on are where they were, so the picture data is intact.
  Bytes expected = original;
  const Bytes descriptor{0x78, 0x00, 0x50, 0x00, 0xF7, 0x0C, 0x00};
  std::copy(descriptor.begin(), descriptor.end(), expected.begin() + 6);
  EXPECT_EQ(ReadBytes(path), expected);
}

// A real 4 x 2 GIF 87a with a 256-entry table, its LZW data written as 9-bit literal codes.
Bytes TinyGif87a(const Bytes& pixels) {
  // `pixels` must hold 8 indices, one for each pixel in row order. Header and table take 13 + 768
  // bytes, which puts the image descriptor at 781, where the patch looks for it.
  Bytes gif{'G', 'I', 'F', '8', '7', 'a', 4, 0, 2, 0, 0xF7, 0, 0};
  for (int i = 0; i < 256; ++i) {
    gif.insert(gif.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                           static_cast<std::uint8_t>(i * 7)});
  }
  gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 4, 0, 2, 0, 0x00, 8});
  // With a minimum code size of 8, 256 clears the code table and 257 ends the data. So few
  // literals leave the decoder's table far below 512 entries, so the code width stays at 9 bits
  // throughout.
  std::vector<unsigned> codes{256};  // clear
  codes.insert(codes.end(), pixels.begin(), pixels.end());
  codes.push_back(257);  // end of information
  Bytes data;
  unsigned bits = 0, count = 0;
  for (unsigned code : codes) {
    // Codes are packed from the lowest bit up. The clear code 256 gives the byte 0x00 and leaves
    // one bit over; a following 0 is added above that bit and gives 0x01 with two bits left. The
    // leftover bits stay in `bits` for the next code.
    bits |= code << count;
    for (count += 9; count >= 8; count -= 8, bits >>= 8) data.push_back(static_cast<std::uint8_t>(bits));
  }
  if (count > 0) data.push_back(static_cast<std::uint8_t>(bits));
  // A single sub-block is enough, as its length byte can count up to 255: ten codes of 9 bits are
  // 90 bits, or 12 bytes with the last one partly filled.
  gif.push_back(static_cast<std::uint8_t>(data.size()));
  gif.insert(gif.end(), data.begin(), data.end());
  gif.insert(gif.end(), {0x00, 0x3B});
  return gif;
}

// Returns one line: the transparent index Pillow reports, or None, then the alpha of each pixel
// row by row. This checks the patch with a decoder that shares no code with it.
std::string PillowTransparency(const std::string& path) {
  const std::string script =
      "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
      "rgba = im.convert('RGBA')\n"
      "print(im.info.get('transparency'), "
      "[rgba.getpixel((x, y))[3] for y in range(im.height) for x in range(im.width)])\n";
  return RunOrFail(std::string(testing::kPython) + " -c " + Quote(script) + " " + Quote(path));
}

// Index 5 is at positions 1, 2, 4 and 7 of the pixels, and exactly these turn to alpha 0 after the
// patch. Clearing the flag must then bring back full opacity, although the index itself stays in
// the block.
TEST(PatchSavedGif, PatchedGifDecodesWithTheIndexTransparent) {
  TempDir dir;
  const std::string path = dir.File("tiny.gif");
  const Bytes gif = TinyGif87a({0, 5, 5, 1, 5, 2, 3, 5});
  ASSERT_EQ(gif[781], 0x2C);
  WriteBytes(path, gif);
  EXPECT_EQ(PillowTransparency(path), "None [255, 255, 255, 255, 255, 255, 255, 255]\n");

  GifPatchInput input{.imageWidth = 4, .imageHeight = 2, .transpIndex = 5, .sourceAspect = 0,
                      .backgroundChosen = true};
  std::uint8_t sourcePacked = 0xF7;
  PatchSavedGif(path, input, sourcePacked);

  EXPECT_EQ(PillowTransparency(path), "5 [255, 0, 0, 255, 0, 255, 255, 0]\n");
  const std::string info = RunOrFail("gifsicle --info " + Quote(path) + " 2>&1");
  EXPECT_NE(info.find("transparent 5"), std::string::npos) << info;
  EXPECT_NE(info.find("background 5"), std::string::npos) << info;

  GifTransparencyFile file(path);
  ASSERT_TRUE(file.HasExtensionAt781());
  ASSERT_TRUE(file.HasTransparencyOn());
  file.ClearTransparencyFlag();
  file.Close();
  EXPECT_EQ(PillowTransparency(path), "None [255, 255, 255, 255, 255, 255, 255, 255]\n");
  EXPECT_EQ(RunOrFail("gifsicle --info " + Quote(path) + " 2>&1").find("transparent"), std::string::npos);
}

// `length` counts the bytes before the block goes in, so the result is 8 longer and has no
// padding: 2000 gives 2008. The flags byte is at 784. The screen descriptor keeps its pattern
// bytes, so this is for byte checks and not for decoding.
Bytes PatchedFile(std::size_t length) {
  Bytes original = GifShapedFile(length);
  Bytes block{0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x0C, 0x00};
  original.insert(original.begin() + 781, block.begin(), block.end());
  std::copy(kSignature89a.begin(), kSignature89a.end(), original.begin());
  return original;
}

TEST(GifTransparencyFile, ClearingChangesOnlyByte784) {
  TempDir dir;
  const std::string path = dir.File("saved.gif");
  const Bytes patched = PatchedFile(2000);
  WriteBytes(path, patched);

  GifTransparencyFile file(path);
  ASSERT_TRUE(file.HasExtensionAt781());
  ASSERT_TRUE(file.HasTransparencyOn());
  file.ClearTransparencyFlag();
  file.Close();

  Bytes expected = patched;
  expected[784] = 0x00;
  EXPECT_EQ(ReadBytes(path), expected);

  // A second object reads the state back from the disk, so the answer cannot come from anything
  // the first one remembered. The extension is still there; only its flag is off.
  GifTransparencyFile again(path);
  EXPECT_TRUE(again.HasExtensionAt781());
  EXPECT_FALSE(again.HasTransparencyOn());
  again.Close();
  EXPECT_EQ(ReadBytes(path), expected);
}

// The whole byte is compared with 0x01, not just its lowest bit: 0x05, 0x03 and 0xFF have that bit
// set and still count as off. The tests of FindTransparency expect 0x05 to count as on in files it
// walks block by block.
TEST(GifTransparencyFile, OnlyExactlyOneCountsAsTransparencyOn) {
  struct Case { std::uint8_t flags; bool on; };
  for (Case c : {Case{0x01, true}, {0x00, false}, {0x05, false}, {0x09, false}, {0x03, false},
                 {0xFF, false}}) {
    TempDir dir;
    const std::string path = dir.File("saved.gif");
    Bytes bytes = PatchedFile(1000);
    bytes[784] = c.flags;
    WriteBytes(path, bytes);
    GifTransparencyFile file(path);
    EXPECT_TRUE(file.HasExtensionAt781());
    EXPECT_EQ(file.HasTransparencyOn(), c.on) << int{c.flags};
  }
}

// The extension counts only if the file reaches its flags byte at 784. With 784 bytes the 0x21 at
// 781 is there but the flags are not, so the answer is false; 785 bytes are just enough. Opening
// and asking must leave the bytes as they were.
TEST(GifTransparencyFile, FilesWithoutABlockAt781AreNot89a) {
  struct Case { Bytes bytes; bool extension; };
  Bytes with784Bytes = PatchedFile(1000);
  with784Bytes.resize(784);
  Bytes with785Bytes = PatchedFile(1000);
  with785Bytes.resize(785);
  for (const Case& c : {Case{GifShapedFile(1000, 0x2C), false}, Case{GifShapedFile(1000, 0x3B), false},
                        Case{with784Bytes, false}, Case{GifShapedFile(500), false}, Case{Bytes{}, false},
                        Case{with785Bytes, true}}) {
    TempDir dir;
    const std::string path = dir.File("saved.gif");
    WriteBytes(path, c.bytes);
    GifTransparencyFile file(path);
    EXPECT_EQ(file.HasExtensionAt781(), c.extension) << c.bytes.size();
    file.Close();
    EXPECT_EQ(ReadBytes(path), c.bytes);
  }
}

// The file ends right before the flags byte. A write at 784 would lengthen it by one byte, so
// clearing has to check the length first and raise, as reading does.
TEST(GifTransparencyFile, ShortFileIsNeitherReadNorLengthened) {
  TempDir dir;
  const std::string path = dir.File("short.gif");
  Bytes bytes = PatchedFile(1000);
  bytes.resize(784);
  WriteBytes(path, bytes);
  GifTransparencyFile file(path);
  EXPECT_EQ(ErrorNumberOf([&] { file.HasTransparencyOn(); }), kErrPastEndOfFile);
  EXPECT_EQ(ErrorNumberOf([&] { file.ClearTransparencyFlag(); }), kErrPastEndOfFile);
  file.Close();
  EXPECT_EQ(ReadBytes(path), bytes);
}

TEST(GifTransparencyFile, FilesThatCannotBeOpenedRaise) {
  TempDir dir;
  EXPECT_EQ(ErrorNumberOf([&] { GifTransparencyFile file(dir.File("missing.gif")); }), kErrFileNotFound);
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing.gif")));
  EXPECT_EQ(ErrorNumberOf([&] { GifTransparencyFile file(dir.Path().string()); }), kErrPathFileAccess);
}

// Permission bits do not hold back root, so the checks run only when GoOnAsOrdinaryUser returns
// true. Reading is still allowed here; the refusal comes from opening for writing, already in the
// constructor, so no later call has to deal with it.
TEST(GifTransparencyFile, ReadOnlyFileRaisesAndStaysAsItWas) {
  if (!testing::GoOnAsOrdinaryUser()) return;
  TempDir dir;
  const std::string path = dir.File("saved.gif");
  const Bytes patched = PatchedFile(1000);
  WriteBytes(path, patched);
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  EXPECT_EQ(ErrorNumberOf([&] { GifTransparencyFile file(path); }), kErrPermissionDenied);
  std::uint8_t sourcePacked = 0xF7;
  EXPECT_EQ(ErrorNumberOf([&] { PatchSavedGif(path, kExample, sourcePacked); }), kErrPermissionDenied);
  EXPECT_EQ(ReadBytes(path), patched);
}

}  // namespace
}  // namespace vitrello
