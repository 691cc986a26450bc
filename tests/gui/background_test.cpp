// SPDX-License-Identifier: GPL-3.0-or-later
// Background selection by a press on the shown picture, and the background buttons that make a
// two-colour background one colour, checked on the window and on the working bitmap's bytes.
#include <gtest/gtest.h>

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "codecs/bmp_codec.h"
#include "palette/palette_table.h"
#include "tests/gui/scripted_services.h"

namespace vitrello::testing {
namespace {

// Here and below a packed value is red + 256 * green + 65536 * blue, so 255, 128, 128 gives 255 +
// 32768 + 8388608 = 8421631.
constexpr Rgb kColorA{10, 20, 30};      // index 3
constexpr Rgb kColorB{200, 100, 50};    // index 4
constexpr Rgb kPink{255, 128, 128};     // index 7 and again at 12; packed 8421631
constexpr Rgb kLightGrey{192, 192, 192};  // index 2

const QString kSingleColorDemand =
    "You MUST change the background to a single color.  Choose a button in the Background Frame.";
// Compared whole with the message and the instruction line, so the two spaces at the end count.
const QString kSaveQuestion =
    "Done! You must now save this image (File menu). As a precaution, do not overwrite the original image; "
    "you should use a new file name.  ";
const QString kTryAgain =
    "Please try again.  Select a different pixel.  If the problem persists, save the image as a bitmap "
    "(BMP), re-open the saved bitmap file and repeat the procedure.  If your system has more than 256 "
    "colors, you may need to change the setting to 256-colors.";

// 8 x 3 pixels. Row 0: one colour, index 7 except a 12 (same colour) at x = 3. Row 1: A and B
// alternating (indices 3, 4). Row 2: index 7 throughout.
Image TestPicture() {
  Image image;
  image.width = 8;
  image.height = 3;
  // The filler entries differ from one another in red, and their blue of 201 occurs in none of the
  // named colours. A search for a named colour, white or black therefore cannot hit a filler entry
  // by accident.
  for (int i = 0; i < 256; ++i) image.palette.push_back(Rgb{static_cast<std::uint8_t>(i), 0, 201});
  image.palette[2] = kLightGrey;
  image.palette[3] = kColorA;
  image.palette[4] = kColorB;
  image.palette[7] = kPink;
  image.palette[12] = kPink;
  // Rows run from the top, eight indices to a row, so the pixel (x, y) is pixels[8 * y + x].
  image.pixels = {7, 7, 7, 12, 7, 7, 7, 7,
                  3, 4, 3, 4, 3, 4, 3, 4,
                  7, 7, 7, 7, 7, 7, 7, 7};
  return image;
}

// Drives a real window over a small bitmap file. A press compares the pixel with its right
// neighbour, and the tests read the outcome from the widgets, from form.state and from the
// recorded messages. The background buttons rewrite palette entries in the working file, so those
// tests also compare its bytes before and after.
class BackgroundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // What an open leaves: the working bitmap shown, its palette in the table.
    WriteBytes(form.state.WorkBmpPath.toStdString(), EncodeBmp(TestPicture()));
    form.LoadViewPicture(form.state.WorkBmpPath);
    // The view and the palette table are loaded separately from the same file. A test that writes
    // another picture has to repeat both loads, or the press would look up the shown colours in
    // the old palette.
    LoadPaletteTable(form.state.PaletteTable, form.state.WorkBmpPath.toStdString());
    form.FitViewport();
    // Starts enabled, so that a test expecting it disabled sees the press do it.
    form.mnuSaveAS->setEnabled(true);
    form.show();
    QCoreApplication::processEvents();
  }

  // Presses on the pixel (x, y) of the picture, as the mouse does.
  void Press(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
    // The point is in picture pixels. Do not pass (0, 0): QTest takes a null point for the centre
    // of the widget.
    QTest::mousePress(form.Picture1, button, Qt::NoModifier, QPoint(x, y));
    QTest::mouseRelease(form.Picture1, button, Qt::NoModifier, QPoint(x, y));
  }

  // Reads the file anew at the call, so a copy taken before a click stays as it was for
  // comparison.
  std::vector<std::uint8_t> WorkingBitmap() { return ReadBytes(form.state.WorkBmpPath.toStdString()); }
  std::vector<int> ShownButtons() {
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i) {
      // isHidden looks at the button's own state, while isVisible would also depend on the frame
      // and the window around it.
      if (!form.Backgroundbutton[i]->isHidden()) shown.push_back(i);
    }
    return shown;
  }

  // Must stay declared before form, which is a reference obtained from it during construction.
  WindowHarness harness;
  GIFForm& form = harness.Form();
};

TEST_F(BackgroundTest, OneColourFoundChoosesItsIndexAndOffersToSave) {
  // Answers wait in a queue for the questions to come, so they are set before the press that asks.
  harness.messages.answers = {kAnswerNo};
  Press(1, 0);
  EXPECT_TRUE(form.mnuSaveAS->isEnabled());
  EXPECT_EQ(form.state.MultiColorFlag, 0);
  EXPECT_EQ(form.state.TranspIndex, 7);
  EXPECT_EQ(form.Backgroundbox->text(), "Index = 7");
  EXPECT_EQ(form.Label1->text(), "Change to optional:");
  EXPECT_EQ(form.Twips().Top(form.Label1), 1740);
  // Button 1 offers the neighbour's colour, so it is left out when both pixels have the same one.
  EXPECT_EQ(ShownButtons(), (std::vector<int>{0, 2, 3}));
  EXPECT_TRUE(form.Colorsample[1]->isHidden());
  EXPECT_FALSE(form.Colorsample[0]->isHidden());
  EXPECT_FALSE(form.Label2->isHidden());
  EXPECT_TRUE(form.Frame1->isVisible());
  EXPECT_EQ(form.Instructions->text(), kSaveQuestion);
  ASSERT_EQ(harness.messages.shown.size(), 1u);
  EXPECT_EQ(harness.messages.shown[0].text, kSaveQuestion);
  EXPECT_EQ(harness.messages.shown[0].style, 35);
  EXPECT_EQ(harness.messages.shown[0].title, "Vitrello");
  // The detail panel: index, packed value and red, green and blue of the pressed colour.
  EXPECT_EQ(form.Colorindex[0]->text(), "7");
  EXPECT_EQ(form.Clrlong[0]->text(), "8421631");
  EXPECT_EQ(form.RGB1[0]->text(), "255");
  EXPECT_EQ(form.RGB1[1]->text(), "128");
  EXPECT_EQ(form.RGB1[2]->text(), "128");
  EXPECT_EQ(form.Colorindex[1]->text(), "");
  EXPECT_EQ(form.Clrlong[1]->text(), "");
  EXPECT_EQ(form.RGB2[0]->text(), "");
  EXPECT_EQ(form.Colorsample[0]->BackColor(), QColor(255, 128, 128));
  // Positions are kept in twips, 15 to a pixel: the press at x = 1 gives 15.
  EXPECT_EQ(form.state.ClickX, 15);
  EXPECT_EQ(form.state.ClickY, 0);
}

TEST_F(BackgroundTest, TheSameColourAtTwoIndicesTakesTheLowest) {
  // One answer for each of the two presses, as both end in the save question.
  harness.messages.answers = {kAnswerCancel, kAnswerCancel};
  // The comparison is by colour and not by index: 7 and 12 are both pink, so this counts as one
  // colour.
  Press(2, 0);  // index 7, neighbour index 12 of the same colour
  EXPECT_EQ(form.state.MultiColorFlag, 0);
  EXPECT_EQ(form.state.TranspIndex, 7);
  Press(3, 0);  // index 12 itself
  EXPECT_EQ(form.state.TranspIndex, 7);
  EXPECT_EQ(form.Colorindex[0]->text(), "7");
  EXPECT_EQ(form.Instructions->text(), kSaveQuestion);  // Cancel keeps the selection
}

TEST_F(BackgroundTest, TwoColoursBothFoundDemandOneColour) {
  // The pixel has index 3 and its right neighbour index 4. No answer is queued, because two
  // colours bring a demand instead of the save question.
  Press(0, 1);
  EXPECT_FALSE(form.mnuSaveAS->isEnabled());
  EXPECT_EQ(form.state.MultiColorFlag, 1);
  // The pressed pixel's index is already chosen here, although saving stays blocked until the
  // background is one colour.
  EXPECT_EQ(form.state.TranspIndex, 3);
  EXPECT_EQ(form.Backgroundbox->text(), "");
  EXPECT_EQ(form.Label1->text(), "Change to:");
  EXPECT_EQ(form.Twips().Top(form.Label1), 1500);
  EXPECT_EQ(ShownButtons(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_FALSE(form.Colorsample[1]->isHidden());
  EXPECT_EQ(form.Colorsample[1]->BackColor(), QColor(200, 100, 50));
  EXPECT_EQ(form.Instructions->text(), kSingleColorDemand);
  EXPECT_EQ(harness.MessageTexts(), std::vector<QString>{kSingleColorDemand});
  EXPECT_EQ(harness.messages.shown[0].style, 48);
  EXPECT_EQ(form.Colorindex[1]->text(), "4");
  EXPECT_EQ(form.Clrlong[1]->text(), QString::number(200 + 256 * 100 + 65536 * 50));
  EXPECT_EQ(form.RGB2[0]->text(), "200");
  EXPECT_EQ(form.RGB2[1]->text(), "100");
  EXPECT_EQ(form.RGB2[2]->text(), "50");
}

// On the rightmost column colour 1 is the pixel to the left: a flat row is one colour there, an
// alternating one two colours with the left pixel's.
TEST_F(BackgroundTest, ThePressOnTheRightmostColumnComparesWithThePixelToTheLeft) {
  harness.messages.answers = {kAnswerNo};
  // The picture is 8 pixels wide, so x = 7 has no pixel to its right.
  Press(7, 2);
  EXPECT_EQ(form.state.MultiColorFlag, 0);
  EXPECT_EQ(form.state.TranspIndex, 7);
  EXPECT_EQ(form.Backgroundbox->text(), "Index = 7");
  EXPECT_EQ(ShownButtons(), (std::vector<int>{0, 2, 3}));
  EXPECT_TRUE(form.mnuSaveAS->isEnabled());
  EXPECT_EQ(harness.MessageTexts(), std::vector<QString>{kSaveQuestion});

  // The list of shown messages grows over the test; emptying it leaves only those of the next
  // press to compare.
  harness.messages.shown.clear();
  Press(7, 1);
  EXPECT_EQ(form.state.MultiColorFlag, 1);
  // Colour 0 is still the pressed pixel, index 4, and the left pixel's index 3 becomes colour 1:
  // the reverse of a press at (0, 1).
  EXPECT_EQ(form.state.TranspIndex, 4);
  EXPECT_EQ(ShownButtons(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(form.Colorindex[1]->text(), "3");
  EXPECT_EQ(form.Colorsample[1]->BackColor(), QColor(10, 20, 30));
  EXPECT_EQ(form.RGB2[0]->text(), "10");
  EXPECT_EQ(harness.MessageTexts(), std::vector<QString>{kSingleColorDemand});
  EXPECT_FALSE(form.mnuSaveAS->isEnabled());
}

TEST_F(BackgroundTest, TheRightButtonPressesAsTheLeftDoes) {
  Press(0, 1, Qt::RightButton);
  EXPECT_EQ(form.state.MultiColorFlag, 1);
  EXPECT_EQ(form.state.TranspIndex, 3);
  EXPECT_EQ(form.Instructions->text(), kSingleColorDemand);
}

// A second press soon after the first reaches the window as a double click: it presses again.
TEST_F(BackgroundTest, ASecondQuickPressPressesAgain) {
  Press(0, 1);
  ASSERT_EQ(harness.MessageTexts(), std::vector<QString>{kSingleColorDemand});
  // The middle of the pixel (0, 1), the same one as the first press.
  const QPointF at(0.5, 1.5);
  QMouseEvent second(QEvent::MouseButtonDblClick, at, form.Picture1->mapTo(&form, at),
                     form.Picture1->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // Sends the double click event alone, so the second message can only come from its handler.
  QApplication::sendEvent(form.Picture1, &second);
  EXPECT_EQ(harness.MessageTexts(), (std::vector<QString>{kSingleColorDemand, kSingleColorDemand}));
}

TEST_F(BackgroundTest, AColourTheDisplayShowsInexactlyIsNotFound) {
  // With 5, 6 and 5 bits, 128 becomes 16 of 31 in blue, which is 132, and 32 of 63 in green, which
  // is 130. The colour read from the display then matches no palette entry.
  harness.display.bitsPerPixel = 16;  // 255, 128, 128 shows as 255, 130, 132
  // An arbitrary mark: finding it unchanged later proves that a failed search leaves the chosen
  // index alone.
  form.state.TranspIndex = 42;
  Press(1, 2);  // one colour, not found
  EXPECT_FALSE(form.mnuSaveAS->isEnabled());
  EXPECT_EQ(form.state.MultiColorFlag, 0);
  EXPECT_EQ(form.state.TranspIndex, 42);
  EXPECT_EQ(form.Backgroundbox->text(), "Index = ");
  EXPECT_EQ(form.Label1->text(), "Change to optional:");
  EXPECT_EQ(ShownButtons(), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(form.Instructions->text(), kTryAgain);
  EXPECT_EQ(harness.MessageTexts(), std::vector<QString>{kTryAgain});

  harness.messages.shown.clear();
  Press(0, 1);  // two colours, neither shown exactly: colour 0 not found
  EXPECT_EQ(form.state.MultiColorFlag, 1);
  EXPECT_EQ(form.state.TranspIndex, 42);
  EXPECT_EQ(form.Backgroundbox->text(), "");
  EXPECT_EQ(form.Label1->text(), "Change to:");
  EXPECT_EQ(ShownButtons(), (std::vector<int>{0, 1, 2, 3}));
  // The demand for one colour comes first and the failed search second, so the instruction line
  // ends with the latter.
  EXPECT_EQ(harness.MessageTexts(), (std::vector<QString>{kSingleColorDemand, kTryAgain}));
  EXPECT_EQ(form.Instructions->text(), kTryAgain);
  EXPECT_EQ(form.RGB1[0]->text(), "0");  // an empty packed caption counts as 0
}

TEST_F(BackgroundTest, APressWithoutAPictureOnlyClearsTheTwoColourFlag) {
  // Set beforehand, so that the clearing can be seen.
  form.state.MultiColorFlag = 1;
  form.ClearViewPicture();
  // Calls the handler directly, with the position in twips: 15, 15 is the pixel (1, 1).
  form.Picture1MouseDown(1, 0, 15, 15);
  EXPECT_EQ(form.state.MultiColorFlag, 0);
  EXPECT_FALSE(form.Frame1->isVisible());
  EXPECT_TRUE(harness.messages.shown.empty());
}

TEST_F(BackgroundTest, YesToTheQuestionSavesBeforeTheColoursAreFilled) {
  harness.messages.answers = {kAnswerYes};
  // An empty answer stands for a cancelled dialog.
  harness.dialogs.answers = {std::nullopt};  // the save dialog, cancelled
  Press(1, 0);
  ASSERT_EQ(harness.dialogs.requests.size(), 1u);
  EXPECT_TRUE(harness.dialogs.requests[0].save);
  // The press goes on after the cancelled save and still fills in the colour values.
  EXPECT_EQ(form.RGB1[0]->text(), "255");
  EXPECT_EQ(form.state.TranspIndex, 7);
  EXPECT_TRUE(form.ViewHasPicture());
}

TEST_F(BackgroundTest, WhiteRewritesBothEntriesInTheWorkingBitmap) {
  Press(0, 1);
  std::vector<std::uint8_t> before = WorkingBitmap();
  harness.messages.shown.clear();
  QTest::mouseClick(form.Backgroundbutton[0], Qt::LeftButton);
  std::vector<std::uint8_t> after = WorkingBitmap();
  // The palette follows 54 bytes of headers with 4 bytes per entry, so entry 3 begins at 54 + 4 *
  // 3 = 66 and entry 4 ends before 74. The fourth byte of both stays 0x20.
  EXPECT_EQ((std::vector<std::uint8_t>(after.begin() + 66, after.begin() + 74)),
            (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0x20, 0xFF, 0xFF, 0xFF, 0x20}));
  // Pixel data begins at 54 + 256 * 4 = 1078. Only the palette changes; the pixels keep their
  // indices 3 and 4.
  for (std::size_t at = 1078; at < after.size(); ++at) ASSERT_EQ(after[at], before[at]);
  EXPECT_EQ(form.state.TranspIndex, 3);
  EXPECT_EQ(form.Backgroundbox->text(), "Index = 3");
  // The swatch still shows the colour that was pressed, not the white that replaced it.
  EXPECT_EQ(form.Colorsample[0]->BackColor(), QColor(10, 20, 30));
  EXPECT_FALSE(form.mnuSaveAS->isEnabled());
  EXPECT_EQ(form.state.MultiColorFlag, 0);
  EXPECT_EQ(ShownButtons(), std::vector<int>{});
  EXPECT_TRUE(form.Label1->isHidden());
  EXPECT_EQ(harness.MessageTexts(), std::vector<QString>{"Please click on the background again."});
  EXPECT_EQ(form.Instructions->text(), "Please click on the background again.");
  // The table in memory has to follow the file, since the next press looks its colour up there.
  EXPECT_EQ(form.state.PaletteTable(PaletteTable::kPacked, 3), 16777215);
  EXPECT_EQ(form.state.PaletteTable(PaletteTable::kPacked, 4), 16777215);
  // The panel keeps indices and packed values; red, green and blue are empty until the next press.
  EXPECT_EQ(form.Colorindex[0]->text(), "3");
  EXPECT_EQ(form.Colorindex[1]->text(), "4");
  EXPECT_EQ(form.Clrlong[0]->text(), QString::number(10 + 256 * 20 + 65536 * 30));
  for (QLabel* label : {form.RGB1[0], form.RGB1[1], form.RGB1[2], form.RGB2[0], form.RGB2[1], form.RGB2[2]}) {
    EXPECT_EQ(label->text(), "");
  }
  // The view shows the new colour, and the next press finds one colour.
  EXPECT_EQ(form.ViewPointColor(0, 15), 16777215);
  harness.messages.answers = {kAnswerNo};
  Press(0, 1);
  EXPECT_EQ(form.state.MultiColorFlag, 0);
  // Entries 3 and 4 are both white now, and the lowest index wins.
  EXPECT_EQ(form.state.TranspIndex, 3);
}

TEST_F(BackgroundTest, TheNeighbourButtonGivesColourZerosEntryColourOne) {
  Press(0, 1);
  QTest::mouseClick(form.Colorsample[1], Qt::LeftButton);  // the swatch on the neighbour button
  std::vector<std::uint8_t> after = WorkingBitmap();
  // Bitmap palette entries store blue first, so 200, 100, 50 appears as 50, 100, 200.
  EXPECT_EQ((std::vector<std::uint8_t>(after.begin() + 66, after.begin() + 74)),
            (std::vector<std::uint8_t>{50, 100, 200, 0x20, 50, 100, 200, 0x20}));
  // The choice moves to the neighbour's own index 4, even though entry 3 now holds the same
  // colour.
  EXPECT_EQ(form.state.TranspIndex, 4);
  std::int32_t colorB = 200 + 256 * 100 + 65536 * 50;
  EXPECT_EQ(form.Clrlong[0]->text(), QString::number(colorB));
  EXPECT_EQ(form.Colorsample[0]->BackColor(), QColor(200, 100, 50));
  EXPECT_EQ(form.Backgroundbox->text(), "Index = 4");
}

TEST_F(BackgroundTest, GreyFindsTheLightGreyThatWasAlreadyThere) {
  Press(0, 1);
  QTest::mouseClick(form.Backgroundbutton[2], Qt::LeftButton);
  EXPECT_EQ(form.Colorindex[0]->text(), "2");
  EXPECT_EQ(form.Clrlong[0]->text(), "12632256");
  // Entries 3 and 4 turn grey as well, but the palette already had this grey at 2, and that index
  // is chosen. White had no such entry, so there the index stayed 3.
  EXPECT_EQ(form.state.TranspIndex, 2);
  EXPECT_EQ(form.Backgroundbox->text(), "Index = 2");
  std::vector<std::uint8_t> after = WorkingBitmap();
  EXPECT_EQ((std::vector<std::uint8_t>(after.begin() + 66, after.begin() + 74)),
            (std::vector<std::uint8_t>{192, 192, 192, 0x20, 192, 192, 192, 0x20}));
}

TEST_F(BackgroundTest, BlackAfterOneColourChangesEveryEntryOfColourZerosColourAlone) {
  harness.messages.answers = {kAnswerNo};
  Press(1, 2);
  std::vector<std::uint8_t> before = WorkingBitmap();
  QTest::mouseClick(form.Backgroundbutton[3], Qt::LeftButton);
  std::vector<std::uint8_t> after = WorkingBitmap();
  for (std::size_t at = 54; at < 1078; ++at) {
    // For example, byte 82 lies 28 bytes into the palette: entry 7, first byte. A remainder of 3
    // marks the fourth byte, which is not compared.
    std::size_t entry = (at - 54) / 4;
    bool reserved = (at - 54) % 4 == 3;
    if (reserved) continue;
    if (entry == 7 || entry == 12) ASSERT_EQ(after[at], 0) << at;  // pink at both of its indices
    else ASSERT_EQ(after[at], before[at]) << at;
  }
  EXPECT_EQ(form.state.TranspIndex, 7);
  EXPECT_EQ(form.ViewPointColor(3 * 15, 0), 0);  // the pixel of index 12 is black too
  // The alternating row keeps its colours: with one colour selected, no neighbour entry is
  // rewritten.
  EXPECT_EQ(form.ViewPointColor(0, 15), PackRgb(kColorA));
}

TEST_F(BackgroundTest, AClickOnTheSelectedSwatchActsAsWhite) {
  Press(0, 1);
  QTest::mouseClick(form.Colorsample[0], Qt::LeftButton);
  EXPECT_EQ(form.state.PaletteTable(PaletteTable::kPacked, 3), 16777215);
  EXPECT_EQ(form.state.PaletteTable(PaletteTable::kPacked, 4), 16777215);
}

TEST_F(BackgroundTest, AButtonBeforeAnyPressOnlyAsksForOne) {
  std::vector<std::uint8_t> before = WorkingBitmap();
  // Called directly, because no press has yet brought up the buttons.
  form.BackgroundbuttonClick(0);
  EXPECT_EQ(harness.MessageTexts(),
            std::vector<QString>{"Please click on the image and select the background color."});
  EXPECT_EQ(harness.messages.shown[0].style, 48);
  EXPECT_EQ(WorkingBitmap(), before);
  EXPECT_TRUE(form.mnuSaveAS->isEnabled());
}

TEST_F(BackgroundTest, TheNeighbourButtonWithoutANeighbourChangesNothing) {
  // Black beside pink on a display of 16 bits, which shows black exactly and pink inexactly: colour 1
  // has no palette entry.
  Image picture = TestPicture();
  picture.palette[5] = Rgb{0, 0, 0};
  // 16 = 8 * 2 + 0 is the pixel (0, 2), the one pressed below; its right neighbour stays pink.
  picture.pixels[16] = 5;
  // Repeats the steps of SetUp, so that file, view and table describe the changed picture.
  WriteBytes(form.state.WorkBmpPath.toStdString(), EncodeBmp(picture));
  form.LoadViewPicture(form.state.WorkBmpPath);
  LoadPaletteTable(form.state.PaletteTable, form.state.WorkBmpPath.toStdString());
  harness.display.bitsPerPixel = 16;
  Press(0, 2);
  ASSERT_EQ(form.Colorindex[0]->text(), "5");
  // The empty caption shows that the neighbour's colour was not found; button 1 has no value to
  // copy from it.
  ASSERT_EQ(form.Clrlong[1]->text(), "");
  std::vector<std::uint8_t> before = WorkingBitmap();
  harness.messages.shown.clear();
  QTest::mouseClick(form.Backgroundbutton[1], Qt::LeftButton);
  EXPECT_EQ(harness.MessageTexts(), std::vector<QString>{"Type mismatch"});
  EXPECT_EQ(harness.messages.shown[0].style, 0);
  EXPECT_EQ(WorkingBitmap(), before);
  // The table is checked besides the file, as a successful click changes both.
  EXPECT_EQ(form.state.PaletteTable(PaletteTable::kPacked, 7), 255 + 256 * 128 + 65536 * 128);
}

}  // namespace
}  // namespace vitrello::testing
