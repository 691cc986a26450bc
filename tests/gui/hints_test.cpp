// SPDX-License-Identifier: GPL-3.0-or-later
// The hint line follows the mouse over the controls; the detail panel shows and hides.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "codecs/bmp_codec.h"
#include "tests/gui/scripted_services.h"

namespace vitrello::testing {
namespace {

// Checks which hint text appears as the mouse moves over the window's controls, and that the
// detail panel opens in front and closes again. The fixture loads a one-colour picture and shows
// the controls directly, then a test moves the mouse, lets Qt deliver the event and reads the hint
// label back. Several tests first write the marker "previous" into that label, which tells a
// control that clears or replaces the hint from one that leaves it alone.
class HintsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Image picture;
    picture.width = 600;  // wider than the viewport, so that the horizontal bar shows
    picture.height = 20;
    picture.palette = {Rgb{1, 2, 3}};
    picture.pixels.assign(600 * 20, 0);
    // The file must be written before LoadViewPicture reads the same path. At 15 twips a pixel,
    // 600 pixels exceed the 500-pixel viewport by 1500 twips.
    WriteBytes(form.state.WorkBmpPath.toStdString(), EncodeBmp(picture));
    form.LoadViewPicture(form.state.WorkBmpPath);
    form.FitViewport();
    form.Frame1->show();
    for (QPushButton* button : form.Backgroundbutton) button->show();
    for (PictureBox* swatch : form.Colorsample) swatch->show();
    form.Label1->show();
    form.show();
    QCoreApplication::processEvents();
  }

  // QTest takes a null point for the widget's centre, so the default is (2, 2), near the corner.
  void MoveOver(QWidget* widget, QPoint at = QPoint(2, 2)) {
    QTest::mouseMove(widget, at);
    QCoreApplication::processEvents();
  }
  QString Hint() const { return form.Comments->text(); }

  WindowHarness harness;
  // Bound from harness, so harness must stay declared above it.
  GIFForm& form = harness.Form();
};

TEST_F(HintsTest, EachControlExplainsItself) {
  struct Case { QWidget* control; QString hint; };
  const std::vector<Case> cases{
      {form.Picture1, "Click on the background that you want to render transparent."},
      {form.Colorsample[0], "Selected background"},
      {form.Colorsample[1], "Convert the background to this color."},
      {form.Backgroundbutton[0], "Convert the background color to white."},
      {form.Backgroundbutton[2], "Convert the background color to light grey."},
      {form.Backgroundbutton[3], "Convert the background color to black."},
      {form.Frame1, ""},
      {form.Label1, ""},
  };
  for (const Case& c : cases) {
    // Without the marker, the empty hints expected for Frame1 and Label1 could be left over from
    // an earlier state.
    form.Comments->setText("previous");
    MoveOver(c.control);
    EXPECT_EQ(Hint(), c.hint) << c.control->metaObject()->className() << " " << c.hint.toStdString();
  }
}

TEST_F(HintsTest, TheDetailPanelsColourLabelsNameTheirColumns) {
  form.mnuDetailClick();
  QCoreApplication::processEvents();
  for (QLabel* label : {form.RGB1[0], form.RGB1[2], form.RGB2[1]}) {
    form.Comments->setText("previous");
    MoveOver(label);
    EXPECT_EQ(Hint(), "RGB codes (Red, Green, Blue)");
  }
  // Clrlong has no hint of its own and must not clear the one shown.
  form.Comments->setText("previous");
  MoveOver(form.Clrlong[0]);
  EXPECT_EQ(Hint(), "previous");
}

TEST_F(HintsTest, TheWindowItselfClearsTheHintAndTheScrollBarKeepsIt) {
  MoveOver(form.Picture1);
  MoveOver(form.HScroll1);
  EXPECT_EQ(Hint(), "Click on the background that you want to render transparent.");
  // Shown by hand, so that the check below proves the move hid it.
  form.Yellowbox->show();
  MoveOver(form.centralWidget(), QPoint(form.centralWidget()->width() - 5, form.centralWidget()->height() - 5));
  EXPECT_EQ(Hint(), "");
  EXPECT_FALSE(form.Yellowbox->isVisible());
}

TEST_F(HintsTest, TheInstructionLineHidesTheTooltipOnly) {
  form.Comments->setText("previous");
  form.Yellowbox->show();
  MoveOver(form.Instructions, QPoint(form.Instructions->width() - 5, form.Instructions->height() - 5));
  EXPECT_EQ(Hint(), "previous");
  EXPECT_FALSE(form.Yellowbox->isVisible());
}

TEST_F(HintsTest, TheIndexLabelExplainsItselfOnlyWhileItShowsAnIndex) {
  form.Comments->setText("previous");
  form.Backgroundbox->setText("");
  MoveOver(form.Backgroundbox);
  EXPECT_EQ(Hint(), "previous");
  form.Backgroundbox->setText("Index = 7");
  // The pointer already rests at (2, 2) on this label, so another point is needed for a real move.
  MoveOver(form.Backgroundbox, QPoint(3, 3));
  EXPECT_EQ(Hint(), "Color index (palette) of selected background ");
}

TEST_F(HintsTest, TheNeighbourButtonsBorderLeavesTheHintButItsSwatchSetsOne) {
  form.Comments->setText("previous");
  MoveOver(form.Backgroundbutton[1], QPoint(1, 1));  // the border the swatch does not cover
  EXPECT_EQ(Hint(), "previous");
  MoveOver(form.Colorsample[1], QPoint(5, 5));
  EXPECT_EQ(Hint(), "Convert the background to this color.");
}

TEST(DetailPanel, ShowsInFrontOfEverythingAndCloseHidesIt) {
  WindowHarness harness;
  GIFForm& form = harness.Form();
  form.show();
  form.Parent->show();
  // Raising Parent first makes the order check meaningful: Qt keeps the topmost sibling last in
  // children(), so Frame2 must have been raised after it.
  form.Parent->raise();
  form.mnuDetailClick();
  EXPECT_TRUE(form.Frame2->isVisible());
  QWidget* parent = form.Frame2->parentWidget();
  EXPECT_EQ(parent->children().last(), form.Frame2);  // the topmost child
  // No picture was opened or pressed here, so the value labels are empty while the column headings
  // already have their text.
  for (QLabel* label : {form.Clrlong[0], form.Colorindex[1], form.RGB1[0], form.RGB2[2]}) {
    EXPECT_EQ(label->text(), "");
  }
  EXPECT_EQ(form.Label4->text(), "Index");
  EXPECT_EQ(form.Label5->text(), "Red");
  EXPECT_EQ(form.Label6->text(), "Green");
  EXPECT_EQ(form.Label7->text(), "Blue");
  QTest::mouseClick(form.Command1, Qt::LeftButton);
  EXPECT_FALSE(form.Frame2->isVisible());
}

}  // namespace
}  // namespace vitrello::testing
