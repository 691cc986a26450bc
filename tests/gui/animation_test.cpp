// SPDX-License-Identifier: GPL-3.0-or-later
// Animated GIFs in the window: the instruction line says how many frames a file has after the open, and
// after a save to a format that keeps the first frame alone, why; a GIF save keeps every frame, each
// transparent where the first is, as Pillow composes them. An animated WebP has its own sentence alone.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QTest>

#include "tests/gui/scripted_services.h"
#include "tests/support/hand_gif.h"
#include "tests/support/test_animations.h"
#include "tests/support/test_images.h"

namespace vitrello::testing {
namespace {

const QString kPressPlease = "Click and select the background area of the image.";
const QString kThreeFrames =
    "  This animation has 3 frames: the press picks the background on the first, and a GIF save makes it "
    "transparent in every frame.";

class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteAnimation(files.File("moving.gif"), MovingSquareFrames(24, 16, Rgb{255, 255, 255}, 3),
                   AnimationTool::kImageMagickOptimized, 10, 0);
  }
  void Open(const std::string& name) {
    harness.dialogs.answers.push_back(QString::fromStdString(files.File(name)));
    form.submenuopenClick();
    form.show();
    ASSERT_EQ(harness.MessageTexts(), std::vector<QString>{});
  }
  void PressAndSave(const std::string& name) {
    harness.messages.answers.push_back(kAnswerNo);
    QTest::mousePress(form.Picture1, Qt::LeftButton, Qt::NoModifier, QPoint(0, 10));
    ASSERT_EQ(form.state.MultiColorFlag, 0);
    harness.dialogs.answers.push_back(QString::fromStdString(files.File(name)));
    form.mnuSaveAS->trigger();
    harness.messages.shown.clear();
  }

  TempDir files;
  WindowHarness harness;
  GIFForm& form = harness.Form();
};

TEST_F(AnimationTest, TheOpenSaysHowManyFramesTheFileHas) {
  Open("moving.gif");
  EXPECT_EQ(form.Instructions->text(), kPressPlease + kThreeFrames);
  EXPECT_EQ(form.state.Animation.animation.frames.size(), 3u);

  WriteBytes(files.File("still.gif"), HandGif{.codes = {4, 0, 1, 2, 3, 5}}.Build());
  Open("still.gif");
  EXPECT_EQ(form.Instructions->text(), kPressPlease);
  EXPECT_TRUE(form.state.Animation.animation.frames.empty());

  // More frames than can be kept together: the first alone.
  const std::size_t count = kMaxAnimationBytes / kFrameOverhead + 1;
  GifBytes file = HandGif{.screenWidth = 1, .width = 1, .codes = {4, 1, 5}}.Build();
  file.pop_back();
  const GifBytes one = HandGif{.width = 1, .codes = {4, 2, 5}}.Image();
  for (std::size_t k = 1; k < count; ++k) file.insert(file.end(), one.begin(), one.end());
  file.push_back(0x3B);
  WriteBytes(files.File("long.gif"), file);
  Open("long.gif");
  EXPECT_EQ(form.Instructions->text(), kPressPlease + "  This animation has " + QString::number(count) +
                                           " frames, more than can be kept together: only the first is shown and saved.");
}

TEST_F(AnimationTest, AGifSaveKeepsEveryFrameAndOtherFormatsSayTheyKeepTheFirst) {
  Open("moving.gif");
  PressAndSave("saved.gif");
  const QString gifText = form.Instructions->text();
  EXPECT_FALSE(gifText.contains("frames")) << gifText.toStdString();
  const PillowAnimation saved = DecodeFramesWithPillow(files.File("saved.gif"));
  ASSERT_EQ(saved.frames.size(), 3u);
  for (const PillowFrame& frame : saved.frames) EXPECT_EQ(frame.image.At(0, 10)[3], 0);

  // The other formats keep the first frame, transparent where the press chose (a BMP has no
  // transparency), and the instruction line says why.
  const QString kept = "  Only the first of the 3 frames has been saved: ";
  const struct {
    std::string name;
    QString why;
    bool transparent;
  } others[] = {
      {"saved.png", "this system's libpng writes no animated PNG (APNG); save as GIF to keep them all.", true},
      {"saved.webp", "a WebP save writes a still picture; save as GIF to keep them all.", true},
      {"saved.bmp", "the format holds one picture; save as GIF to keep them all.", false},
  };
  for (const auto& other : others) {
    Open("moving.gif");
    PressAndSave(other.name);
    EXPECT_TRUE(form.Instructions->text().endsWith(kept + other.why)) << form.Instructions->text().toStdString();
    if (other.transparent) {
      EXPECT_EQ(DecodeWithPillow(files.File(other.name)).At(0, 10)[3], 0) << other.name;
    }
  }
}

// An animated WebP (gif2webp's lossless one of the animated GIF) opens its first frame with its own
// sentence alone; the GIF's frames opened before do not stay with it, and a GIF save writes one frame
// without a word.
TEST_F(AnimationTest, AnAnimatedWebpHasItsOwnSentenceAndNoFramesOfAGif) {
  RunOrFail("gif2webp -quiet " + Quote(files.File("moving.gif")) + " -o " + Quote(files.File("moving.webp")));
  Open("moving.gif");
  Open("moving.webp");
  EXPECT_EQ(form.Instructions->text(),
            kPressPlease + "  The file is a WebP animation of 3 frames: only its first frame is opened and saved.");
  EXPECT_EQ(form.state.Animation.animation.frameCount, 1);
  EXPECT_TRUE(form.state.Animation.animation.frames.empty());
  PressAndSave("from webp.gif");
  EXPECT_FALSE(form.Instructions->text().contains("frames")) << form.Instructions->text().toStdString();
  EXPECT_EQ(DecodeFramesWithPillow(files.File("from webp.gif")).frames.size(), 1u);
}

}  // namespace
}  // namespace vitrello::testing
