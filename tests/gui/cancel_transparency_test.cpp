// SPDX-License-Identifier: GPL-3.0-or-later
// Options > Cancel Transparency on the file the dialog last named: the program's own GIF files, those of
// other programs, and files that are no GIF 89a.
#include <gtest/gtest.h>

#include <QAction>

#include "codecs/gif_codec.h"
#include "tests/gui/scripted_services.h"
#include "tests/support/test_images.h"
#include "transparency/gif_transparency.h"

namespace vitrello::testing {
namespace {

// Checks the menu command that takes the transparency out of a saved GIF, by comparing whole files
// before and after it. Each test makes a file in a temporary folder, scripts the user's answer
// where one is needed, names the file in the dialog and calls the handler. The harness keeps the
// messages shown, so a test can tell a question, a refusal and silence apart. That list grows from
// call to call, so a test that calls the handler repeatedly empties it in between.
const QString kNotGif89a = "The image is not a version 89a or it is corrupt.";
const QString kQuestion = "Are you sure you want to delete the transparency?";

class CancelTransparencyTest : public ::testing::Test {
 protected:
  // A 256-colour GIF 87a as the imaging component writes it.
  std::string Gif87a(const std::string& name) {
    Image image;
    image.width = 4;
    image.height = 2;
    // The full 256 entries fix the offsets used below: 6 bytes of signature, 7 of screen
    // descriptor and 256 * 3 = 768 of palette put the next block at byte 781.
    for (int i = 0; i < 256; ++i) image.palette.push_back(Rgb{static_cast<std::uint8_t>(i), 0, 0});
    image.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    std::string path = files.File(name);
    WriteBytes(path, EncodeGif(image));
    return path;
  }
  // Starts from the 87a file and patches it in place, which puts a graphic control block at byte
  // 781. The first two patch values repeat the 4 x 2 size of the picture from Gif87a.
  std::string PatchedGif(const std::string& name) {
    std::string path = Gif87a(name);
    std::uint8_t packed = 0;
    PatchSavedGif(path, GifPatchInput{4, 2, 5, 0, true}, packed);
    return path;
  }
  // Sets the dialog's file name directly, so no picture is opened first: the handler has only this
  // name to go by.
  void CancelOn(const std::string& path) {
    form.dialogcontrol.FileName = QString::fromStdString(path);
    form.mnuDeleteTransClick();
  }

  TempDir files;
  WindowHarness harness;
  // Bound to the harness's window, so it must stay declared after harness: members are initialised
  // in the order of declaration.
  GIFForm& form = harness.Form();
};

TEST_F(CancelTransparencyTest, OkClearsOnlyTheFlagAndASecondTimeDoesNothing) {
  std::string path = PatchedGif("web.gif");
  std::vector<std::uint8_t> before = ReadBytes(path);
  // The block is 21 F9 04 and then the flags: 781 + 3 = 784. Bit 0 of that byte is the transparent
  // flag.
  ASSERT_EQ(before[784], 1);
  harness.messages.answers = {kAnswerOk};
  CancelOn(path);
  ASSERT_EQ(harness.messages.shown.size(), 1u);
  EXPECT_EQ(harness.messages.shown[0].text, kQuestion);
  EXPECT_EQ(harness.messages.shown[0].style, 33);
  EXPECT_EQ(harness.messages.shown[0].title, "Transparency");
  std::vector<std::uint8_t> after = ReadBytes(path);
  // Changing the one byte in the old copy makes the comparison cover the rest of the file: another
  // changed byte, or a changed length, fails.
  before[784] = 0;
  EXPECT_EQ(after, before);
  EXPECT_EQ(DecodeWithPillow(path).transparentIndex, -1);

  // With the flag already 0 there is nothing to ask, so the list must stay empty after this point.
  harness.messages.shown.clear();
  CancelOn(path);
  EXPECT_TRUE(harness.messages.shown.empty());
  EXPECT_EQ(ReadBytes(path), after);
}

TEST_F(CancelTransparencyTest, CancelWritesNothing) {
  std::string path = PatchedGif("web.gif");
  std::vector<std::uint8_t> before = ReadBytes(path);
  harness.messages.answers = {kAnswerCancel};
  CancelOn(path);
  EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(CancelTransparencyTest, AFileWithoutTheBlockOrTooShortIsNotAGif89a) {
  std::string short_ = files.File("short.gif");
  std::vector<std::uint8_t> bytes = ReadBytes(PatchedGif("long.gif"));
  // Keeps bytes 0 to 783, so the file ends just before the flags byte: the start of the block is
  // there, but not the byte to change.
  bytes.resize(784);
  WriteBytes(short_, bytes);
  for (const std::string& path : {Gif87a("plain.gif"), short_}) {
    std::vector<std::uint8_t> before = ReadBytes(path);
    harness.messages.shown.clear();
    CancelOn(path);
    ASSERT_EQ(harness.messages.shown.size(), 1u) << path;
    EXPECT_EQ(harness.messages.shown[0].text, kNotGif89a);
    EXPECT_EQ(harness.messages.shown[0].style, 48);
    EXPECT_EQ(harness.messages.shown[0].title, "Vitrello");
    EXPECT_EQ(ReadBytes(path), before);
  }
}

TEST_F(CancelTransparencyTest, AFileThatIsNotAGif89aIsRefusedBeforeAnythingIsWritten) {
  std::string bmp = WriteGifLookalikeBmp(files.File("lookalike.bmp"));
  std::string patched87a = PatchedGif("patched.gif");  // a patched file whose signature went back to 87a
  std::vector<std::uint8_t> gif = ReadBytes(patched87a);
  // Byte 4 is the 9 of GIF89a. The block at 781 stays complete, so the signature alone must bring
  // about the refusal.
  gif[4] = '7';
  WriteBytes(patched87a, gif);
  for (const std::string& path : {bmp, patched87a}) {
    std::vector<std::uint8_t> before = ReadBytes(path);
    harness.messages.shown.clear();
    CancelOn(path);
    ASSERT_EQ(harness.MessageTexts(), std::vector<QString>{kNotGif89a}) << path;
    EXPECT_EQ(harness.messages.shown[0].style, 48);
    EXPECT_EQ(ReadBytes(path), before) << path;
  }
}

// Files of other programs: gifsicle -O3 writes the flags 0x05 (disposal "as is" and the transparent flag)
// in a block right after a two-entry table; ImageMagick writes a block without the transparent flag.
TEST_F(CancelTransparencyTest, AnotherProgramsGifLosesOnlyTheTransparentFlagOfItsFirstImage) {
  const std::string logo = "convert-im6.q16 -size 8x6 xc:'#3366cc' -fill '#cc2222' -draw 'rectangle 2,2 5,3' ";
  std::string transparent = files.File("gifsicle.gif");
  RunOrFail(logo + "GIF:- | gifsicle -O3 --transparent 0 > " + Quote(transparent));
  std::vector<std::uint8_t> before = ReadBytes(transparent);
  // Two palette entries take 6 bytes, so the block starts at 13 + 6 = 19 and its flags are at byte
  // 22. This also shows that the position cannot be fixed at 784.
  ASSERT_EQ(std::vector<std::uint8_t>(before.begin() + 19, before.begin() + 23),
            (std::vector<std::uint8_t>{0x21, 0xF9, 0x04, 0x05}));
  std::string opaque = files.File("imagemagick.gif");
  RunOrFail(logo + Quote(opaque));
  std::vector<std::uint8_t> opaqueBytes = ReadBytes(opaque);

  // Cancel goes first because it must leave the file untouched; the OK run below then starts from
  // the same bytes.
  harness.messages.answers = {kAnswerCancel};
  CancelOn(transparent);
  ASSERT_EQ(harness.MessageTexts(), std::vector<QString>{kQuestion});
  EXPECT_EQ(ReadBytes(transparent), before);

  harness.messages.shown.clear();
  harness.messages.answers = {kAnswerOk};
  CancelOn(transparent);
  ASSERT_EQ(harness.MessageTexts(), std::vector<QString>{kQuestion});
  EXPECT_EQ(harness.messages.shown[0].style, 33);
  EXPECT_EQ(harness.messages.shown[0].title, "Transparency");
  // 0x05 is binary 101; taking away bit 0 leaves 0x04, the disposal method, which must survive.
  before[22] = 0x04;
  EXPECT_EQ(ReadBytes(transparent), before);
  EXPECT_EQ(DecodeWithPillow(transparent).transparentIndex, -1);

  // Without transparency, now or from the start: nothing is shown and nothing written.
  for (const std::string& path : {transparent, opaque}) {
    harness.messages.shown.clear();
    CancelOn(path);
    EXPECT_TRUE(harness.messages.shown.empty()) << path;
  }
  // By now the old copy holds 0x04 at byte 22, so this compares with the file as OK left it.
  EXPECT_EQ(ReadBytes(transparent), before);
  EXPECT_EQ(ReadBytes(opaque), opaqueBytes);
}

// The name lies in the temporary folder but no file was ever made there. Only the start of the
// text is checked, and the style 0 differs from the 48 of a refused file.
TEST_F(CancelTransparencyTest, AVanishedFileGivesTheErrorText) {
  CancelOn(files.File("gone.gif"));
  ASSERT_EQ(harness.messages.shown.size(), 1u);
  EXPECT_TRUE(harness.messages.shown[0].text.startsWith("File not found"));
  EXPECT_EQ(harness.messages.shown[0].style, 0);
}

}  // namespace
}  // namespace vitrello::testing
