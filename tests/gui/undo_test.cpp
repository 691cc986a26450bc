// SPDX-License-Identifier: GPL-3.0-or-later
// Edit > Undo (Ctrl+Z) and Redo (Ctrl+Shift+Z, Ctrl+Y) over real presses and clicks: the presses on the
// picture, the background buttons, Save As and a cancelled open, checked on the whole window's state,
// the working bitmap's bytes and the colours the view shows; and the history's own order and limit.
#include <gtest/gtest.h>

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "codecs/bmp_codec.h"
#include "tests/gui/scripted_services.h"
#include "tests/support/test_images.h"

namespace vitrello::testing {
namespace {

constexpr Rgb kColorA{10, 20, 30};    // index 3
constexpr Rgb kColorB{200, 100, 50};  // index 4
constexpr Rgb kPink{255, 128, 128};   // index 7

// 8 x 3 pixels: row 0 pink, row 1 A and B alternating, row 2 pink.
Image TestPicture() {
  return Paletted(8, 3, {{0, 0, 201}, {1, 0, 201}, {2, 0, 201}, kColorA, kColorB, {5, 0, 201}, {6, 0, 201}, kPink},
                  {7, 7, 7, 7, 7, 7, 7, 7,
                   3, 4, 3, 4, 3, 4, 3, 4,
                   7, 7, 7, 7, 7, 7, 7, 7});
}

class UndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(files.File("picture.bmp"), EncodeBmp(TestPicture()));
    harness.dialogs.answers.push_back(Picture());
    form.submenuopenClick();
    harness.ShowActive();
    ASSERT_TRUE(harness.messages.shown.empty());
  }
  QString Picture() { return QString::fromStdString(files.File("picture.bmp")); }
  // (A press at 0,0 would be QTest's "the widget's centre".)
  void Press(int x, int y) { QTest::mousePress(form.Picture1, Qt::LeftButton, Qt::NoModifier, QPoint(x, y)); }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers) { QTest::keyClick(&form, key, modifiers); }
  void Undo() { Key(Qt::Key_Z, Qt::ControlModifier); }
  void Redo() { Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }
  std::vector<std::uint8_t> WorkingBitmap() { return ReadBytes(form.state.WorkBmpPath.toStdString()); }
  Rgb Shown(int x, int y) { return UnpackRgb(form.ViewPointColor(x * 15, y * 15)); }

  // The window's state, the working bitmap and the view together.
  struct Seen {
    WindowSnapshot window;
    std::vector<std::uint8_t> bitmap;
    Rgb shown;
    bool operator==(const Seen&) const = default;
  };
  Seen Now() { return Seen{form.TakeSnapshot(), WorkingBitmap(), Shown(1, 1)}; }

  TempDir files;
  WindowHarness harness;
  GIFForm& form = harness.Form();
};

TEST_F(UndoTest, StepsBackAndForthThroughPressesAndButtons) {
  const Seen opened = Now();
  EXPECT_FALSE(form.mnuUndo->isEnabled());
  EXPECT_FALSE(form.mnuRedo->isEnabled());

  Press(1, 1);  // two colours
  const Seen pressed = Now();
  ASSERT_EQ(form.state.MultiColorFlag, 1);
  EXPECT_TRUE(form.mnuUndo->isEnabled());
  QTest::mouseClick(form.Backgroundbutton[0], Qt::LeftButton);  // White
  const Seen white = Now();
  ASSERT_EQ(white.shown, (Rgb{255, 255, 255}));
  ASSERT_NE(white.bitmap, pressed.bitmap);

  Undo();
  EXPECT_TRUE(Now() == pressed);
  EXPECT_EQ(Shown(1, 1), kColorB);
  EXPECT_EQ(form.Backgroundbutton[1]->isHidden(), false);
  EXPECT_TRUE(form.mnuRedo->isEnabled());
  Undo();
  EXPECT_TRUE(Now() == opened);
  EXPECT_FALSE(form.mnuUndo->isEnabled());
  Undo();  // nothing more to undo
  EXPECT_TRUE(Now() == opened);

  Redo();
  EXPECT_TRUE(Now() == pressed);
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_TRUE(Now() == white);
  EXPECT_FALSE(form.mnuRedo->isEnabled());

  // A new press after an undo drops what Redo would have brought back.
  Undo();
  harness.messages.answers = {kAnswerNo};
  Press(1, 0);
  EXPECT_FALSE(form.mnuRedo->isEnabled());
  Redo();
  EXPECT_EQ(form.Backgroundbox->text(), "Index = 7");
  Undo();
  EXPECT_TRUE(Now() == pressed);
  EXPECT_TRUE(harness.dialogs.requests.size() == 1u);  // the open's only
}

// Saving a second format is Undo and Save As: the picture and its choice come back as before the save.
TEST_F(UndoTest, AfterSaveAsUndoBringsBackThePictureAndTheChoice) {
  const Seen opened = Now();
  const std::string gif = files.File("logo.gif");
  const std::string png = files.File("logo.png");
  harness.messages.answers = {kAnswerYes};  // save at once
  harness.dialogs.answers.push_back(QString::fromStdString(gif));
  Press(0, 2);
  ASSERT_FALSE(form.ViewHasPicture());
  ASSERT_EQ(form.Backgroundbox->text(), "");

  Undo();
  EXPECT_TRUE(form.ViewHasPicture());
  EXPECT_FALSE(form.Picture1->isHidden());
  EXPECT_EQ(form.Backgroundbox->text(), "Index = 7");
  EXPECT_EQ(form.Caption(), "Vitrello v4.2  " + Picture());
  EXPECT_EQ(form.state.TranspIndex, 7);
  EXPECT_TRUE(form.mnuSaveAS->isEnabled());
  EXPECT_EQ(Shown(0, 2), kPink);

  harness.dialogs.answers.push_back(QString::fromStdString(png));
  Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(harness.messages.shown.size() == 1u) << harness.MessageTexts().back().toStdString();
  const RgbaImage fromGif = DecodeWithPillow(gif);
  const RgbaImage fromPng = DecodeWithPillow(png);
  ASSERT_EQ(fromPng.width, 8);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(fromPng.At(x, y), fromGif.At(x, y)) << x << "," << y;
  }
  EXPECT_EQ(fromPng.At(0, 0)[3], 0);
  EXPECT_EQ(fromPng.At(0, 1)[3], 255);

  // Back past the PNG's save and the press, to the picture as opened.
  Undo();
  Undo();
  EXPECT_TRUE(Now() == opened);
}

TEST_F(UndoTest, ACancelledOpenIsUndoneAndANewPictureHasNoHistory) {
  harness.messages.answers = {kAnswerNo};
  Press(1, 0);
  const Seen chosen = Now();
  harness.dialogs.answers.push_back(std::nullopt);
  Key(Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(form.Backgroundbox->text(), "");
  ASSERT_EQ(form.state.TranspIndex, 999);
  Undo();
  EXPECT_TRUE(Now() == chosen);
  EXPECT_EQ(form.Backgroundbox->text(), "Index = 7");

  harness.dialogs.answers.push_back(Picture());
  Key(Qt::Key_O, Qt::ControlModifier);
  EXPECT_FALSE(form.mnuUndo->isEnabled());
  EXPECT_FALSE(form.mnuRedo->isEnabled());
  EXPECT_EQ(form.History().UndoSteps(), 0u);
}

WindowSnapshot Numbered(int n) {
  WindowSnapshot snapshot;
  snapshot.clickX = n;
  return snapshot;
}

// A command run inside another records its step after the outer one's; the oldest steps go past the
// limit, and a mark taken before still places its step.
TEST(UndoHistory, KeepsNestedStepsInOrderWithinItsLimit) {
  UndoHistory history(3);
  const std::size_t outer = history.Mark();
  history.Record(Numbered(2), history.Mark());  // the inner command ends first
  history.Record(Numbered(1), outer);
  std::optional<WindowSnapshot> back = history.Undo(Numbered(3));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->clickX, 2);
  EXPECT_EQ(history.Undo(Numbered(2))->clickX, 1);
  EXPECT_EQ(history.Redo(Numbered(1))->clickX, 2);

  for (int n = 10; n < 15; ++n) history.Record(Numbered(n), history.Mark());
  EXPECT_EQ(history.UndoSteps(), 3u);
  EXPECT_FALSE(history.CanRedo());
  const std::size_t mark = history.Mark();
  history.Record(Numbered(20), history.Mark());
  history.Record(Numbered(19), mark);
  EXPECT_EQ(history.Undo(Numbered(21))->clickX, 20);
  EXPECT_EQ(history.Undo(Numbered(20))->clickX, 19);
  EXPECT_EQ(history.Undo(Numbered(19))->clickX, 14);
  EXPECT_FALSE(history.CanUndo());
}

}  // namespace
}  // namespace vitrello::testing
