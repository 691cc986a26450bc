// The background buttons turn the chosen background into one colour without touching a pixel: they
// rewrite the palette entries of colour 0 and colour 1 in the working bitmap, reload the view and ask for
// a new press. White, Grey and Black give both entries that colour; the neighbour button gives colour 0's
// entry the colour of colour 1.
#include <QAction>
#include <QLabel>
#include <QPushButton>

#include "app/main_window.h"
#include "app/qimage_convert.h"
#include "base/conversions.h"
#include "base/error_policy.h"

namespace vitrello {

namespace {

enum BackgroundButton { kWhite = 0, kNeighbour = 1, kGrey = 2, kBlack = 3 };

// The component value and packed colour each of White, Grey and Black gives.
struct FlatColor {
  std::int32_t component;
  std::int32_t packed;
};

FlatColor FlatColorOf(int index) {
  switch (index) {
    case kWhite: return {255, 16777215};
    case kGrey: return {192, 12632256};
    default: return {0, 0};
  }
}

std::int32_t CaptionLong(const QLabel* label) { return CaptionToInt32(label->text().toStdString()); }
std::int16_t CaptionInt(const QLabel* label) { return CaptionToInt16(label->text().toStdString()); }
QString Number(std::int64_t value) { return QString::fromStdString(Decimal(value)); }

}  // namespace

void GIFForm::BackgroundbuttonClick(int index) {
  ErrorRecord err;
  err.GoToEndBlock();
  bool noSelection = false;
  PaletteTable& table = state.PaletteTable;
  const std::string workBmp = state.WorkBmpPath.toStdString();
  RunToEndBlock(err, [&] {
    if (Clrlong[0]->text().isEmpty() && Clrlong[1]->text().isEmpty()) {
      MsgBox("Please click on the image and select the background color.", kExclamation);
      noSelection = true;
      return;
    }
    if (index == kNeighbour) {
      if (!Clrlong[0]->text().isEmpty()) {
        int e = CaptionInt(Colorindex[0]);
        table(PaletteTable::kRed, e) = CaptionLong(RGB2[0]);
        table(PaletteTable::kGreen, e) = CaptionLong(RGB2[1]);
        table(PaletteTable::kBlue, e) = CaptionLong(RGB2[2]);
        table(PaletteTable::kPacked, e) = CaptionLong(Clrlong[1]);
      }
    } else {
      FlatColor flat = FlatColorOf(index);
      for (int k : {0, 1}) {
        if (Clrlong[k]->text().isEmpty()) continue;
        int e = CaptionInt(Colorindex[k]);
        for (int row : {PaletteTable::kRed, PaletteTable::kGreen, PaletteTable::kBlue}) {
          table(row, e) = flat.component;
        }
        table(PaletteTable::kPacked, e) = flat.packed;
      }
    }
    StorePaletteTable(table, workBmp);
    LoadViewPicture(state.WorkBmpPath);

    if (index == kNeighbour) {
      state.TranspIndex = CaptionInt(Colorindex[1]);
      Clrlong[0]->setText(Clrlong[1]->text());
    } else if (index == kGrey) {
      // A new sample where the user pressed, looked up in the table as just changed.
      std::int32_t color = ViewPointColor(state.ClickX, state.ClickY);
      std::optional<int> found;
      for (int i = 0; i < PaletteTable::kEntries && !found; ++i) {
        if (table(PaletteTable::kPacked, i) == color) {
          found = i;
        } else {
          DoEvents();
        }
      }
      if (found) {
        Colorindex[0]->setText(Number(*found));
        Clrlong[0]->setText(Number(table(PaletteTable::kPacked, *found)));
      }
      state.TranspIndex = CaptionInt(Colorindex[0]);
    }
    LoadViewPicture(state.WorkBmpPath);
    LoadPaletteTable(table, workBmp);

    Backgroundbox->setText("Index = " + Number(state.TranspIndex));
    Colorsample[0]->SetBackColor(PackedToColor(CaptionLong(Clrlong[0])));

    for (int i : {1, 2, 0, 3}) Backgroundbutton[i]->hide();
    Label1->hide();
    Colorsample[1]->hide();
    Instructions->setText(QString());
    MsgBox("Please click on the background again.", kExclamation);
    Instructions->setText("Please click on the background again.");
    mnuSaveAS->setEnabled(false);
    state.MultiColorFlag = 0;
    for (QLabel* label : {RGB1[0], RGB1[1], RGB1[2], RGB2[0], RGB2[1], RGB2[2]}) label->setText(QString());
  });
  if (noSelection) return;

  SetNormalPointer();
  if (err.Recorded()) MsgBox(QString::fromStdString(err.Error()->Text()), kOkOnly);
}

void GIFForm::ColorsampleClick(int index) { BackgroundbuttonClick(index); }

}  // namespace vitrello
