// SPDX-License-Identifier: GPL-3.0-or-later
// Options > Similar Colors and Show Transparency on the window: the two items, the dialog and its
// Automatic, the preview drawn over the picture with real presses, the instruction line, the saved GIF as
// Pillow decodes it, and the batch's file for the same choices.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/help_window.h"
#include "app/qt_services.h"
#include "app/similar_colors_dialog.h"
#include "transparency/automatic_choice.h"
#include "tests/gui/scripted_services.h"
#include "tests/support/test_images.h"

namespace vitrello::testing {
namespace {

constexpr Rgb kBackground{51, 102, 204};
constexpr Rgb kSpeck{55, 100, 200};  // 5.7 from the background: within 2 %
constexpr int kWidth = 40;
constexpr int kHeight = 30;

bool InFrame(int x, int y) { return x >= 10 && x <= 29 && y >= 8 && y <= 21; }
bool InIsland(int x, int y) { return x >= 14 && x <= 25 && y >= 12 && y <= 17; }

// A red frame around an island of the background's colour, and a speck near that colour at (35, 3).
Image FramedIsland() {
  std::vector<Rgb> pixels;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      pixels.push_back(x == 35 && y == 3 ? kSpeck : InFrame(x, y) && !InIsland(x, y) ? kLogoRed : kBackground);
    }
  }
  return TrueColor(kWidth, kHeight, pixels);
}

QRgb CheckerColor(int x, int y) { return (x / 8 + y / 8) % 2 == 0 ? qRgb(255, 255, 255) : qRgb(204, 204, 204); }

class SimilarColorsTest : public ::testing::Test {
 protected:
  // Writes `picture` as a 24-bit BMP through ImageMagick and opens it.
  void Open(const Image& picture) {
    opened = picture;
    const std::string ppm = files.File("in.ppm");
    WriteBytes(ppm, EncodePpm(picture));
    RunOrFail(std::string(kImageMagick) + " " + Quote(ppm) + " BMP3:" + Quote(input));
    harness.dialogs.answers.push_back(QString::fromStdString(input));
    form.submenuopenClick();
    form.show();
    QCoreApplication::processEvents();
  }
  // A press on pixel (x, y), the save question answered No. QTest takes (0, 0) for the centre.
  void Press(int x, int y) {
    ASSERT_FALSE(x == 0 && y == 0);
    harness.messages.answers = {kAnswerNo};
    QTest::mousePress(form.Picture1, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
  }
  SimilarColorsDialog* OpenDialog() {
    form.mnuSimilarColors->trigger();
    return form.SimilarColorsWindow();
  }
  // Switches Automatic on or off with a press on its box, and OK.
  void PressAutomatic() {
    SimilarColorsDialog* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->AutomaticBox, Qt::LeftButton);
    QTest::mouseClick(dialog->Buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  // Sets the choices through the dialog's own controls and OK.
  void Choose(int tolerance, bool connected) {
    SimilarColorsDialog* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->ToleranceBox->setValue(tolerance);
    if (dialog->OnlyBackground->isChecked() != connected) QTest::mouseClick(dialog->OnlyBackground, Qt::LeftButton);
    QTest::mouseClick(dialog->Buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  QImage Shown() { return form.Picture1->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // Every pixel of the view: the checkerboard where `checkered` says, the picture's colour elsewhere.
  void ExpectPreview(const std::function<bool(int, int)>& checkered) {
    const QImage shown = Shown();
    ASSERT_EQ(shown.width(), kWidth);
    const Image& picture = opened;
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Rgb c = picture.PixelColor(x, y);
        const QRgb want = checkered(x, y) ? CheckerColor(x, y) : qRgb(c.red, c.green, c.blue);
        if (shown.pixel(x, y) != want && ++wrong <= 5) ADD_FAILURE() << "pixel " << x << "," << y;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
  // Every pixel of the saved GIF, as Pillow decodes it: transparent where `transparent` says, else the
  // picture's colour.
  void ExpectSaved(const std::string& gif, const std::function<bool(int, int)>& transparent) {
    const RgbaImage saved = DecodeWithPillow(gif);
    ASSERT_EQ(saved.width, kWidth);
    const Image& picture = opened;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Rgb c = picture.PixelColor(x, y);
        const std::array<int, 4> want =
            transparent(x, y) ? saved.At(x, y) : std::array<int, 4>{c.red, c.green, c.blue, 255};
        ASSERT_EQ(saved.At(x, y)[3], transparent(x, y) ? 0 : 255) << x << "," << y;
        ASSERT_EQ(saved.At(x, y), want) << x << "," << y;
      }
    }
  }

  TempDir files;
  std::string input = files.File("in.bmp");
  Image opened;  // the picture last opened
  WindowHarness harness;
  GIFForm& form = harness.Form();
};

TEST_F(SimilarColorsTest, TheOptionsMenuHasTheTwoNewItemsAfterTheOldOnes) {
  const QList<QAction*> items = form.mnuOptions->actions();
  ASSERT_GE(items.size(), 4);
  EXPECT_EQ(items[0], form.mnuDeleteTrans);
  EXPECT_EQ(items[1], form.mnuDetail);
  EXPECT_EQ(items[2], form.mnuSimilarColors);
  EXPECT_EQ(items[3], form.mnuShowTransparency);
  EXPECT_EQ(form.mnuSimilarColors->text(), "&Similar Colors...");
  EXPECT_EQ(form.mnuShowTransparency->text(), "Show &Transparency");
  EXPECT_TRUE(form.mnuShowTransparency->isCheckable());
  EXPECT_FALSE(form.mnuShowTransparency->isChecked());
}

TEST_F(SimilarColorsTest, TheConnectedPreviewCheckersTheBackgroundAndItsSpeckAndNothingElse) {
  Open(FramedIsland());
  form.mnuShowTransparency->trigger();
  Choose(2, true);
  Press(1, 1);
  auto background = [](int x, int y) { return !InFrame(x, y); };
  ExpectPreview(background);

  // A press on a checkered pixel reads the picture's colour, not the preview's.
  Press(2, 2);
  EXPECT_EQ(form.Clrlong[0]->text(), QString::number(PackRgb(kBackground)));
  EXPECT_EQ(form.Backgroundbox->text(), "Index = " + form.Colorindex[0]->text());
  ExpectPreview(background);

  const std::string gif = files.File("out.gif");
  harness.dialogs.answers.push_back(QString::fromStdString(gif));
  form.mnuSaveAS->trigger();
  ExpectSaved(gif, background);
  EXPECT_FALSE(form.Picture1->HasCheckered());
}

TEST_F(SimilarColorsTest, WithExactChoicesThePreviewIsTheColourEverywhere) {
  Open(FramedIsland());
  Press(1, 1);
  ExpectPreview([](int, int) { return false; });  // not shown until checked
  form.mnuShowTransparency->trigger();
  auto exactColour = [](int x, int y) { return !(x == 35 && y == 3) && (!InFrame(x, y) || InIsland(x, y)); };
  ExpectPreview(exactColour);
  form.mnuShowTransparency->trigger();
  ExpectPreview([](int, int) { return false; });
  form.mnuShowTransparency->trigger();

  const std::string gif = files.File("out.gif");
  harness.dialogs.answers.push_back(QString::fromStdString(gif));
  form.mnuSaveAS->trigger();
  ExpectSaved(gif, exactColour);
}

TEST_F(SimilarColorsTest, TheDialogAppliesEachChangeAtOnceAndCancelRestores) {
  Open(FramedIsland());
  form.mnuShowTransparency->trigger();
  Press(1, 1);
  SimilarColorsDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "Similar Colors");
  EXPECT_EQ(dialog->OnlyBackground->text(), "Only the &background around the pressed point");
  EXPECT_EQ(dialog->ToleranceBox->value(), 0);
  EXPECT_EQ(OpenDialog(), dialog) << "one dialog at a time";

  dialog->ToleranceSlider->setValue(2);
  EXPECT_EQ(dialog->ToleranceBox->value(), 2);
  EXPECT_EQ(form.state.SimilarColors.tolerancePercent, 2);
  ExpectPreview([](int x, int y) { return !InFrame(x, y) || InIsland(x, y); });  // the speck too
  QTest::mouseClick(dialog->OnlyBackground, Qt::LeftButton);
  EXPECT_TRUE(form.state.SimilarColors.connected);
  ExpectPreview([](int x, int y) { return !InFrame(x, y); });

  QTest::mouseClick(dialog->Buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(form.state.SimilarColors.tolerancePercent, 0);
  EXPECT_FALSE(form.state.SimilarColors.connected);
  ExpectPreview([](int x, int y) { return !(x == 35 && y == 3) && (!InFrame(x, y) || InIsland(x, y)); });

  // OK keeps the choices, and the next dialog shows them.
  Choose(7, true);
  dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->ToleranceSlider->value(), 7);
  EXPECT_TRUE(dialog->OnlyBackground->isChecked());
  QTest::keyClick(dialog, Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_EQ(form.state.SimilarColors.tolerancePercent, 7);
}

TEST_F(SimilarColorsTest, F1InTheDialogOpensTheHelpAtItsSection) {
  Open(FramedIsland());
  SimilarColorsDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->activateWindow();
  QTest::keyClick(dialog, Qt::Key_F1);
  ASSERT_EQ(harness.help.opened.size(), 1u);
  EXPECT_EQ(harness.help.opened[0], form.state.HelpFile);
  EXPECT_EQ(harness.help.sections[0], "similar");
  dialog->reject();
}

TEST(HelpSections, TheHelpWindowOpensAtASectionAndTheHelpFileHasTheDialogs) {
  const std::vector<std::uint8_t> help = ReadBytes(SourceFile("help/vitrello.html"));
  EXPECT_NE(std::string(help.begin(), help.end()).find("<a name=\"similar\">"), std::string::npos);

  TempDir dir;
  std::string page = "<html><body><p>Top</p>";
  for (int i = 0; i < 200; ++i) page += "<p>Line " + std::to_string(i) + "</p>";
  page += "<h2><a name=\"far\">Far</a></h2><p>Here</p></body></html>";
  const QString file = QString::fromStdString(dir.File("help.html"));
  WriteBytes(dir.File("help.html"), std::vector<std::uint8_t>(page.begin(), page.end()));
  QtHelpViewer viewer;
  viewer.OpenAt(file, "far");
  ASSERT_NE(viewer.Window(), nullptr);
  QCoreApplication::processEvents();
  EXPECT_GT(viewer.Window()->verticalScrollBar()->value(), 0);
  viewer.Open(file);
  EXPECT_EQ(viewer.Window()->verticalScrollBar()->value(), 0);
  viewer.Window()->close();
}

// After Grey, a light grey already inside the logo stays: in the preview, which the button redraws, and
// in the saved file.
TEST_F(SimilarColorsTest, AfterGreyTheGreyInsideTheLogoStaysOpaque) {
  constexpr Rgb kLightGrey{192, 192, 192};
  // A background of two alternating colours around the frame, whose island is light grey.
  std::vector<Rgb> pixels;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      pixels.push_back(InIsland(x, y) ? kLightGrey : InFrame(x, y) ? kLogoRed : (x + y) % 2 ? kBackground : kSpeck);
    }
  }
  Open(TrueColor(kWidth, kHeight, pixels));
  form.mnuShowTransparency->trigger();
  Choose(0, true);
  Press(3, 2);
  EXPECT_FALSE(form.Picture1->HasCheckered()) << "two colours: nothing chosen";
  harness.messages.answers = {};
  QTest::mouseClick(form.Backgroundbutton[2], Qt::LeftButton);  // Grey
  auto shownAfterGrey = [&](int x, int y) {
    return InIsland(x, y) ? qRgb(192, 192, 192) : InFrame(x, y) ? qRgb(0xCC, 0x22, 0x22) : CheckerColor(x, y);
  };
  QImage shown = Shown();
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) ASSERT_EQ(shown.pixel(x, y), shownAfterGrey(x, y)) << x << "," << y;
  }

  Press(3, 2);  // the background is one colour now
  shown = Shown();
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) ASSERT_EQ(shown.pixel(x, y), shownAfterGrey(x, y)) << x << "," << y;
  }
  const std::string gif = files.File("out.gif");
  harness.dialogs.answers.push_back(QString::fromStdString(gif));
  form.mnuSaveAS->trigger();
  const RgbaImage saved = DecodeWithPillow(gif);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (!InFrame(x, y)) {
        ASSERT_EQ(saved.At(x, y)[3], 0) << x << "," << y;
      } else if (InIsland(x, y)) {
        ASSERT_EQ(saved.At(x, y), (std::array<int, 4>{192, 192, 192, 255})) << x << "," << y;
      }
    }
  }
}

// 16 x 16 pixels of 256 different colours: no palette entry to spare.
Image TwoHundredFiftySixColours() {
  std::vector<Rgb> pixels;
  for (int i = 0; i < 256; ++i) {
    pixels.push_back(Rgb{static_cast<std::uint8_t>(i % 16 * 17), static_cast<std::uint8_t>(i / 16 * 17), 90});
  }
  return TrueColor(16, 16, pixels);
}

TEST_F(SimilarColorsTest, WithTheConnectedChoiceAnOpenOf256ColoursMergesTwoAndSaysSo) {
  Open(TwoHundredFiftySixColours());
  EXPECT_EQ(form.Instructions->text(), "Click and select the background area of the image.");
  form.state.SimilarColors.connected = true;
  Open(TwoHundredFiftySixColours());
  const QString text = form.Instructions->text();
  EXPECT_TRUE(text.startsWith("Click and select the background area of the image.  To keep the pressed colour "
                              "opaque outside the background, the two nearest colours were merged: index "))
      << text.toStdString();
}

// A thick red frame (6 pixels and more) around a small island of the background's colour, which belongs
// to the logo: Automatic keeps it.
bool InThickFrame(int x, int y) { return x >= 4 && x <= 35 && y >= 3 && y <= 26; }
bool InSmallIsland(int x, int y) { return x >= 18 && x <= 21 && y >= 13 && y <= 16; }

Image ThickFrame() {
  std::vector<Rgb> pixels;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) pixels.push_back(InThickFrame(x, y) && !InSmallIsland(x, y) ? kLogoRed : kBackground);
  }
  return TrueColor(kWidth, kHeight, pixels);
}

const QString kSaveQuestion =
    "Done! You must now save this image (File menu). As a precaution, do not overwrite the original image; you "
    "should use a new file name.  ";

TEST_F(SimilarColorsTest, AutomaticGreysOutTheChoicesAndTheInstructionLineNamesWhatItChose) {
  Open(FramedIsland());
  form.mnuShowTransparency->trigger();
  Press(1, 1);
  ASSERT_EQ(form.Instructions->text(), kSaveQuestion);
  SimilarColorsDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->AutomaticBox->text(), "&Automatic: the tolerance and the background found from the picture");
  EXPECT_FALSE(dialog->AutomaticBox->isChecked());
  auto expectEnabled = [&](bool enabled) {
    EXPECT_EQ(dialog->ToleranceSlider->isEnabled(), enabled);
    EXPECT_EQ(dialog->ToleranceBox->isEnabled(), enabled);
    EXPECT_EQ(dialog->OnlyBackground->isEnabled(), enabled);
  };
  expectEnabled(true);

  QTest::mouseClick(dialog->AutomaticBox, Qt::LeftButton);
  EXPECT_TRUE(form.state.AutomaticSimilarColors);
  expectEnabled(false);
  // The red lies 54.02 % from the background: a tolerance of 18.0 %; the island in the thin frame is a
  // hole, so the whole picture's background colour goes, the speck with it.
  EXPECT_EQ(form.Instructions->text(), kSaveQuestion + "Similar Colors, chosen from the picture: a tolerance of "
                                                       "18.0 %, in the whole picture.");
  ExpectPreview([](int x, int y) { return !InFrame(x, y) || InIsland(x, y); });
  EXPECT_EQ(dialog->ToleranceBox->value(), 0) << "the dialog's own choices stay";

  QTest::mouseClick(dialog->AutomaticBox, Qt::LeftButton);
  EXPECT_FALSE(form.state.AutomaticSimilarColors);
  expectEnabled(true);
  EXPECT_EQ(form.Instructions->text(), kSaveQuestion);
  auto exactColour = [](int x, int y) { return !(x == 35 && y == 3) && (!InFrame(x, y) || InIsland(x, y)); };
  ExpectPreview(exactColour);

  // Cancel takes Automatic back too.
  QTest::mouseClick(dialog->AutomaticBox, Qt::LeftButton);
  QTest::mouseClick(dialog->Buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_FALSE(form.state.AutomaticSimilarColors);
  EXPECT_EQ(form.Instructions->text(), kSaveQuestion);
  ExpectPreview(exactColour);

  // OK keeps it, and the next dialog opens with the choices greyed out.
  PressAutomatic();
  EXPECT_TRUE(form.state.AutomaticSimilarColors);
  dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->AutomaticBox->isChecked());
  expectEnabled(false);
  dialog->reject();
}

// With Automatic, each press finds its own choices: the whole picture for the island in a thin frame,
// only the background around the pressed point for the island deep in a thick one. The preview, the
// instruction line and the saved GIF (as Pillow decodes it) agree.
TEST_F(SimilarColorsTest, WithAutomaticThePressFindsTheChoicesAndTheSaveUsesThem) {
  struct Case {
    Image picture;
    std::function<bool(int, int)> transparent;
    const char* note;
  };
  const Case cases[] = {
      {FramedIsland(), [](int x, int y) { return !InFrame(x, y) || InIsland(x, y); }, "in the whole picture."},
      {ThickFrame(), [](int x, int y) { return !InThickFrame(x, y); },
       "only the background around the pressed point."},
  };
  for (const Case& c : cases) {
    Open(c.picture);
    if (!form.mnuShowTransparency->isChecked()) form.mnuShowTransparency->trigger();
    if (!form.state.AutomaticSimilarColors) PressAutomatic();
    Press(1, 1);
    ExpectPreview(c.transparent);
    const QString tolerance = QString::number(AutomaticTolerance(form.ShownPicture(), kBackground), 'f', 1);
    const QString note = "Similar Colors, chosen from the picture: a tolerance of " + tolerance + " %, " + c.note;
    EXPECT_EQ(form.Instructions->text(), kSaveQuestion + note);

    const std::string gif = files.File("out.gif");
    harness.dialogs.answers.push_back(QString::fromStdString(gif));
    form.mnuSaveAS->trigger();
    ExpectSaved(gif, c.transparent);
    EXPECT_TRUE(form.Instructions->text().endsWith("(not the original) file.  " + note))
        << form.Instructions->text().toStdString();
  }
}

// With the same choices, the batch writes byte for byte the file the window saves: a JPEG logo of white
// letters in a red circle on white, opened while the connected choice is on at 10 %, and with Automatic
// (on while the connected choice by hand stays set), which `--fuzz auto` matches.
TEST_F(SimilarColorsTest, TheBatchWritesTheWindowsFileForTheSameChoices) {
  Open(FramedIsland());
  Choose(10, true);
  const std::string jpeg = files.File("logo.jpg");
  RunOrFail(std::string(kImageMagick) + " -size 120x80 xc:white -fill '#cc2222' -draw 'circle 60,40 60,8' " +
            "-fill white -font DejaVu-Sans-Bold -pointsize 24 -gravity center -annotate +0+0 AB -quality 85 " +
            Quote(jpeg));
  for (const char* options : {"--fuzz 10 --connected", "--fuzz auto"}) {
    const bool automatic = std::string(options) == "--fuzz auto";
    if (automatic) PressAutomatic();
    harness.dialogs.answers.push_back(QString::fromStdString(jpeg));
    form.submenuopenClick();
    QCoreApplication::processEvents();
    // A JPEG of 256 colours: an entry is freed at the open for the connected choice by hand.
    EXPECT_EQ(form.Instructions->text().contains("the two nearest colours were merged"), !automatic) << options;
    Press(3, 2);
    ASSERT_EQ(form.Backgroundbox->text(), "Index = " + form.Colorindex[0]->text());
    if (automatic) {
      EXPECT_TRUE(form.Instructions->text().endsWith("only the background around the pressed point."))
          << form.Instructions->text().toStdString();
    }
    const std::string windowGif = files.File("window.gif");
    harness.dialogs.answers.push_back(QString::fromStdString(windowGif));
    form.mnuSaveAS->trigger();
    const std::string batchGif = files.File("batch.gif");
    RunOrFail(Quote(BatchProgram()) + " -f --at 3,2 " + options + " -o " + Quote(batchGif) + " " + Quote(jpeg) +
              " 2>/dev/null");
    EXPECT_TRUE(ReadBytes(batchGif) == ReadBytes(windowGif)) << options << ": the files differ";
    const RgbaImage saved = DecodeWithPillow(windowGif);
    EXPECT_EQ(saved.At(0, 0)[3], 0) << options;
    EXPECT_EQ(saved.At(119, 79)[3], 0) << options;
    EXPECT_EQ(saved.At(60, 40)[3], 255) << options << ": inside the logo";
  }
}

// 20 x 20 pixels of 256 colours: seven rows of white, 255 colours of their own, and one more white pixel
// at (17, 19) among them.
Image WhiteAmong255Colours() {
  std::vector<Rgb> pixels(140, Rgb{255, 255, 255});
  for (int i = 0; i < 255; ++i) {
    pixels.push_back(Rgb{static_cast<std::uint8_t>(i % 16 * 15), static_cast<std::uint8_t>(i / 16 * 15), 60});
  }
  pixels.push_back(pixels[141]);
  pixels.push_back(pixels[142]);
  pixels.push_back(Rgb{255, 255, 255});
  pixels.push_back(pixels[143]);
  pixels.push_back(pixels[144]);
  return TrueColor(20, 20, pixels);
}

TEST_F(SimilarColorsTest, WithoutASpareEntryTheSaveMergesTwoColoursAndSaysSo) {
  Open(WhiteAmong255Colours());
  ASSERT_EQ(form.Instructions->text(), "Click and select the background area of the image.");
  Choose(0, true);
  Press(1, 1);
  const std::string gif = files.File("out.gif");
  harness.dialogs.answers.push_back(QString::fromStdString(gif));
  form.mnuSaveAS->trigger();
  const QString text = form.Instructions->text();
  EXPECT_TRUE(text.startsWith("The image has been saved as " + QString::fromStdString(gif) + ".  View the effect"))
      << text.toStdString();
  EXPECT_TRUE(text.contains(" (not the original) file.  To keep the pressed colour opaque outside the background, "
                            "the two nearest colours were merged: index "))
      << text.toStdString();
  const RgbaImage saved = DecodeWithPillow(gif);
  EXPECT_EQ(saved.At(1, 1)[3], 0);
  EXPECT_EQ(saved.At(19, 6)[3], 0);
  EXPECT_EQ(saved.At(17, 19), (std::array<int, 4>{255, 255, 255, 255})) << "the white apart from the background";
}

}  // namespace
}  // namespace vitrello::testing
