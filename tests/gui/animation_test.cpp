// SPDX-License-Identifier: GPL-3.0-or-later
// Animated GIFs in the window: the instruction line says how many frames a file has after the open, and
// after a save to a format that keeps the first frame alone, why; a GIF save keeps every frame, each
// transparent where the first is, as Pillow composes them.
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

  Open("moving.gif");
  PressAndSave("saved.png");
  EXPECT_TRUE(form.Instructions->text().endsWith(
      "  Only the first of the 3 frames has been saved: this system's libpng writes no animated PNG (APNG); save as "
      "GIF to keep them all."))
      << form.Instructions->text().toStdString();
  EXPECT_EQ(DecodeWithPillow(files.File("saved.png")).At(0, 10)[3], 0);

  Open("moving.gif");
  PressAndSave("saved.bmp");
  EXPECT_TRUE(form.Instructions->text().endsWith(
      "  Only the first of the 3 frames has been saved: the format holds one picture; save as GIF to keep them all."))
      << form.Instructions->text().toStdString();
}

}  // namespace
}  // namespace vitrello::testing
