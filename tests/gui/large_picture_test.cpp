// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of today's sizes in the window: bars that count in steps of several twips once a picture
// exceeds the viewport by more than 32767 twips, presses far from the top-left corner, and pictures too
// large to open refused with their size while the window stays as it was.
#include <gtest/gtest.h>

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "base/byte_file.h"
#include "codecs/bmp_codec.h"
#include "tests/gui/scripted_services.h"

namespace vitrello::testing {
namespace {

const QString kSingleColorDemand =
    "You MUST change the background to a single color.  Choose a button in the Background Frame.";

// A 256-entry picture of index 0 throughout but for two marks: index 5 at `mark` and index 6 to its
// right. Entry i is (i, 0, 201), so no entry is light grey.
Image MarkedPicture(int width, int height, int markX, int markY) {
  Image image;
  image.width = width;
  image.height = height;
  for (int i = 0; i < 256; ++i) image.palette.push_back(Rgb{static_cast<std::uint8_t>(i), 0, 201});
  image.pixels.assign(static_cast<std::size_t>(width) * height, 0);
  image.pixels[static_cast<std::size_t>(markY) * width + markX] = 5;
  image.pixels[static_cast<std::size_t>(markY) * width + markX + 1] = 6;
  return image;
}

class LargePictureTest : public ::testing::Test {
 protected:
  QString Write(const std::string& name, const Image& image) {
    std::string path = files.File(name);
    WriteBytes(path, EncodeBmp(image));
    return QString::fromStdString(path);
  }

  void Open(const QString& path) {
    harness.dialogs.answers.push_back(path);
    form.submenuopenClick();
  }

  void Press(int x, int y) {
    QTest::mousePress(form.Picture1, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    QTest::mouseRelease(form.Picture1, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
  }

  TempDir files;
  WindowHarness harness;
  GIFForm& form = harness.Form();
  const TwipsLayout& t = form.Twips();
};

TEST_F(LargePictureTest, BarsCountInStepsOfSeveralTwipsOnlyWhereTheMaximumWouldNotFit16Bits) {
  struct Case {
    int widthPixels;
    int maximum;
    int smallChange;
    int twipsPerStep;
  };
  // The viewport's maximum width is 7500 twips (500 pixels).
  for (Case c : {Case{600, 1500, 150, 1}, Case{2684, 32760, 3276, 1}, Case{2685, 16388, 1639, 2},
                 Case{32767, 32267, 3227, 15}}) {
    WriteBytes(form.state.WorkBmpPath.toStdString(), EncodeBmp(MarkedPicture(c.widthPixels, 2, 0, 0)));
    form.LoadViewPicture(form.state.WorkBmpPath);
    form.FitViewport();
    SCOPED_TRACE(c.widthPixels);
    EXPECT_EQ(form.HScroll1->maximum(), c.maximum);
    EXPECT_EQ(form.HScroll1->singleStep(), c.smallChange);
    EXPECT_EQ(form.HScroll1->pageStep(), c.smallChange);
    EXPECT_EQ(form.HScrollTwipsPerStep(), c.twipsPerStep);
    form.HScroll1->setValue(1);
    EXPECT_EQ(t.Left(form.Picture1), -c.twipsPerStep);
    // At the end of the bar the picture's last column stands at the viewport's right edge.
    form.HScroll1->setValue(form.HScroll1->maximum());
    EXPECT_EQ(t.Left(form.Picture1) + t.Width(form.Picture1), t.Width(form.Parent));
  }
}

TEST_F(LargePictureTest, APictureOfThousandsOfPixelsOpensScrollsAndIsPressedFarFromItsCorner) {
  form.show();
  QString path = Write("large.bmp", MarkedPicture(3000, 2600, 2900, 2500));
  Open(path);
  ASSERT_TRUE(harness.messages.shown.empty()) << harness.messages.shown[0].text.toStdString();
  EXPECT_EQ(form.Caption(), "Vitrello v4.2  " + path);
  EXPECT_TRUE(MenuEnabled(form.mnuOptions));
  EXPECT_EQ(form.state.ImageWidth, 3000);
  EXPECT_EQ(form.state.ImageHeight, 2600);
  // 45000 x 39000 twips in a 7500 x 5340 viewport: both bars count in steps of 2 twips.
  ASSERT_TRUE(form.HScroll1->isVisible());
  ASSERT_TRUE(form.VScroll1->isVisible());
  EXPECT_EQ(form.HScroll1->maximum(), 18750);
  EXPECT_EQ(form.VScroll1->maximum(), 16830);
  form.HScroll1->setValue(form.HScroll1->maximum());
  form.VScroll1->setValue(form.VScroll1->maximum());
  EXPECT_EQ(t.Left(form.Picture1), -37500);
  EXPECT_EQ(t.Top(form.Picture1), -33660);

  // The two marks, 43500 twips from the left edge and 37500 from the top.
  Press(2900, 2500);
  EXPECT_EQ(form.state.ClickX, 43500);
  EXPECT_EQ(form.state.ClickY, 37500);
  EXPECT_EQ(form.Colorindex[0]->text(), "5");
  EXPECT_EQ(form.Colorindex[1]->text(), "6");
  EXPECT_EQ(form.state.MultiColorFlag, 1);
  EXPECT_EQ(harness.MessageTexts(), std::vector<QString>{kSingleColorDemand});

  // Grey samples the pressed point again: it finds the mark's entry, now grey, not the background's.
  form.Backgroundbutton[2]->click();
  EXPECT_EQ(form.Colorindex[0]->text(), "5");
  EXPECT_EQ(form.state.TranspIndex, 5);
  EXPECT_EQ(form.ViewPointColor(43500, 37500), 192 + 256 * 192 + 65536 * 192);
  EXPECT_EQ(form.ViewPointColor(43515, 37500), 192 + 256 * 192 + 65536 * 192);
  EXPECT_EQ(form.ViewPointColor(43530, 37500), 0 + 65536 * 201);
}

TEST_F(LargePictureTest, APictureTooLargeToOpenIsRefusedWithItsSizeAndTheWindowStaysAsItWas) {
  form.show();
  QString shown = Write("small.bmp", MarkedPicture(40, 30, 10, 10));
  Open(shown);
  ASSERT_TRUE(harness.messages.shown.empty());
  harness.messages.answers = {kAnswerNo};
  Press(1, 1);  // one colour: index 0 is chosen
  ASSERT_EQ(form.Backgroundbox->text(), "Index = 0");
  const QString instruction = form.Instructions->text();

  std::vector<std::uint8_t> tooMany = EncodeBmp(MarkedPicture(2, 1, 0, 0));
  PutLe32(tooMany, 18, 16384);  // 16384 x 8193: more pixels than open, in a file of a few bytes
  PutLe32(tooMany, 22, 8193);
  std::string tooManyPath = files.File("many.bmp");
  WriteBytes(tooManyPath, tooMany);
  struct Case {
    QString path;
    QString message;
  };
  for (const Case& c :
       {Case{Write("wide.bmp", MarkedPicture(40000, 1, 0, 0)),
             "The picture is 40000 x 1 pixels, too large to open. The largest picture that opens is 32767 pixels "
             "wide or high and 134217728 pixels in all."},
        Case{QString::fromStdString(tooManyPath),
             "The picture is 16384 x 8193 pixels, too large to open. The largest picture that opens is 32767 "
             "pixels wide or high and 134217728 pixels in all."}}) {
    SCOPED_TRACE(c.path.toStdString());
    harness.messages.shown.clear();
    Open(c.path);
    ASSERT_EQ(harness.messages.shown.size(), 1u);
    EXPECT_EQ(harness.messages.shown[0].text, c.message);
    EXPECT_EQ(harness.messages.shown[0].style, 48);
    EXPECT_EQ(form.Caption(), "Vitrello v4.2  " + shown);
    EXPECT_TRUE(form.Parent->isVisible());
    EXPECT_TRUE(form.ViewHasPicture());
    EXPECT_TRUE(form.Frame1->isVisible());
    EXPECT_EQ(form.Backgroundbox->text(), "Index = 0");
    EXPECT_EQ(form.Instructions->text(), instruction);
    EXPECT_EQ(form.state.TranspIndex, 0);
    EXPECT_EQ(form.state.ImageWidth, 40);
    EXPECT_TRUE(MenuEnabled(form.mnuFile));
    EXPECT_TRUE(MenuEnabled(form.mnuOptions));
    EXPECT_TRUE(form.mnuSaveAS->isEnabled());
  }
  // The shown picture still answers a press.
  harness.messages.shown.clear();
  Press(10, 10);
  EXPECT_EQ(form.Colorindex[0]->text(), "5");
}

}  // namespace
}  // namespace vitrello::testing
