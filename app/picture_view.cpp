// SPDX-License-Identifier: GPL-3.0-or-later
// The picture view: the working bitmap in the clipping viewport Parent, at one screen pixel per image
// pixel unless zoomed (picture_zoom.cpp), with scroll bars when it is larger than the viewport may grow.
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "app/main_window.h"
#include "app/qimage_convert.h"
#include "base/conversions.h"
#include "base/error_policy.h"
#include "base/twips.h"
#include "imagefiles/open_steps.h"
#include "reduction/picture_colors.h"

namespace vitrello {

namespace {

// A colour as a display of the given depth shows it: 15 and 16 bits keep 5 or 6 bits per component.
Rgb RenderedAtDepth(Rgb color, int bitsPerPixel) {
  if (bitsPerPixel != 15 && bitsPerPixel != 16) return color;
  auto keep = [](std::uint8_t value, int bits) {
    int kept = value >> (8 - bits);
    return static_cast<std::uint8_t>((kept << (8 - bits)) | (kept >> (2 * bits - 8)));
  };
  int greenBits = bitsPerPixel == 16 ? 6 : 5;
  return Rgb{keep(color.red, 5), keep(color.green, greenBits), keep(color.blue, 5)};
}

}  // namespace

void GIFForm::LoadViewPicture(const QString& path) {
  Image picture = ReadWorkingBitmap(path.toStdString());
  Picture1->SetPicture(ToQImage(picture));
  shownPicture_ = std::move(picture);
  ShowAtZoom(zoom_);
  ShowCaption();
}

std::int32_t GIFForm::ViewPointColor(double x, double y) const {
  if (!ViewHasPicture()) return kPointOutsidePicture;
  double px = std::floor(x / twips_.PerPixelX());
  double py = std::floor(y / twips_.PerPixelY());
  if (!std::isfinite(px) || !std::isfinite(py) || std::abs(px) > 1e9 || std::abs(py) > 1e9) return kPointOutsidePicture;
  std::int32_t packed = PackedColorAt(shownPicture_, static_cast<std::int64_t>(px), static_cast<std::int64_t>(py));
  if (packed == kPointOutsidePicture) return packed;
  return PackRgb(RenderedAtDepth(UnpackRgb(packed), services_.display->BitsPerPixel()));
}

Image GIFForm::ViewImage() const { return WithLowestIndices(shownPicture_); }

bool GIFForm::ViewHasPicture() const { return Picture1->HasPicture(); }

void GIFForm::ClearViewPicture() {
  Picture1->ClearPicture();
  Picture1->SetCrossHair(std::nullopt);
  shownPicture_ = Image();
  ShowCaption();
}

namespace {

// A bar's figures for a picture that exceeds the viewport by `excess` twips: the excess as the maximum and
// a tenth of it as the small change while the maximum fits 16 bits; beyond, the bar counts in steps of
// `twipsPerStep` twips, the smallest whole number that brings its maximum within 32767.
struct BarScale {
  std::int16_t maximum;
  std::int16_t smallChange;
  int twipsPerStep;
};

BarScale ScaleBar(double excess) {
  constexpr double kLargestMaximum = 32767;
  int twipsPerStep = excess > kLargestMaximum ? static_cast<int>(std::ceil(excess / kLargestMaximum)) : 1;
  std::int16_t maximum = ToInt16(excess / twipsPerStep);
  return BarScale{maximum, ToInt16(maximum / 10.0), twipsPerStep};
}

// One direction of the layout: where a control starts in it and how far it reaches.
struct Axis {
  const TwipsLayout& twips;
  bool horizontal;

  double Start(const QWidget* widget) const { return horizontal ? twips.Left(widget) : twips.Top(widget); }
  double Extent(const QWidget* widget) const { return horizontal ? twips.Width(widget) : twips.Height(widget); }
  void SetStart(QWidget* widget, double start) const {
    horizontal ? twips.SetLeft(widget, start) : twips.SetTop(widget, start);
  }
  void SetExtent(QWidget* widget, double extent) const {
    horizontal ? twips.SetWidth(widget, extent) : twips.SetHeight(widget, extent);
  }
  Axis Across() const { return Axis{twips, !horizontal}; }
};

// The scroll bar of one axis, while the picture reaches past the viewport along it: placed against the
// viewport's far side across it, as long as the viewport, with the figures of ScaleBar, and shown;
// `twipsPerStep` takes its step. Hidden while the picture fits.
void FitBar(QScrollBar* bar, const Axis& along, QWidget* viewport, QWidget* picture, int& twipsPerStep) {
  if (along.Extent(picture) <= along.Extent(viewport)) {
    bar->hide();
    return;
  }
  const Axis across = along.Across();
  across.SetStart(bar, across.Start(viewport) + across.Extent(viewport));
  along.SetStart(bar, along.Start(viewport));
  along.SetExtent(bar, along.Extent(viewport));
  const BarScale scale = ScaleBar(along.Extent(picture) - along.Extent(viewport));
  twipsPerStep = scale.twipsPerStep;
  bar->setMaximum(scale.maximum);
  bar->setSingleStep(scale.smallChange);
  bar->setPageStep(bar->singleStep());
  bar->show();
}

// The bar's value that scrolls the picture by `offset` twips along its axis, held within its reach.
void ScrollBarTo(QScrollBar* bar, const Axis& along, int twipsPerStep, const QWidget* viewport,
                 const QWidget* picture, double offset) {
  const double excess = std::max(0.0, along.Extent(picture) - along.Extent(viewport));
  const double value = std::round(std::clamp(offset, 0.0, excess) / twipsPerStep);
  bar->setValue(static_cast<int>(std::clamp(value, 0.0, static_cast<double>(bar->maximum()))));
}

// The picture moves along the bar's axis by the bar's value times its step, and never past its far edge;
// a failing step is skipped.
void MovePicture(const Axis& along, const QScrollBar* bar, int twipsPerStep, QWidget* viewport, QWidget* picture) {
  ErrorRecord err;
  err.Arm();
  err.Skip([&] {
    double excess = std::max(0.0, along.Extent(picture) - along.Extent(viewport));
    along.SetStart(picture, -std::min(static_cast<double>(bar->value()) * twipsPerStep, excess));
  });
}

}  // namespace

// Each open shows its picture at 1:1 from the top-left corner: both bars go back to 0 first.
void GIFForm::FitViewport() {
  ShowAtZoom(kActualSize);
  Picture1->SetCrossHair(std::nullopt);
  HScroll1->setValue(0);
  VScroll1->setValue(0);
  twips_.SetWidth(Parent, viewportMaxWidth_);
  twips_.SetHeight(Parent, viewportMaxHeight_);
  if (viewportMaxWidth_ > twips_.Width(Picture1)) twips_.SetWidth(Parent, twips_.Width(Picture1));
  if (viewportMaxHeight_ > twips_.Height(Picture1)) twips_.SetHeight(Parent, twips_.Height(Picture1));
  Picture1->show();
  Parent->show();
  FitBar(HScroll1, Axis{twips_, true}, Parent, Picture1, hScrollTwips_);
  FitBar(VScroll1, Axis{twips_, false}, Parent, Picture1, vScrollTwips_);
  ShowCaption();
  Picture1->setFocus(Qt::OtherFocusReason);
}

// The viewport and its bars laid out again for the picture's size and the viewport's largest size now,
// the picture scrolled by `offset` twips (held within what the bars reach).
void GIFForm::LayOutViewport(QPointF offset) {
  twips_.SetWidth(Parent, std::min(viewportMaxWidth_, twips_.Width(Picture1)));
  twips_.SetHeight(Parent, std::min(viewportMaxHeight_, twips_.Height(Picture1)));
  FitBar(HScroll1, Axis{twips_, true}, Parent, Picture1, hScrollTwips_);
  FitBar(VScroll1, Axis{twips_, false}, Parent, Picture1, vScrollTwips_);
  ScrollBarTo(HScroll1, Axis{twips_, true}, hScrollTwips_, Parent, Picture1, offset.x());
  ScrollBarTo(VScroll1, Axis{twips_, false}, vScrollTwips_, Parent, Picture1, offset.y());
  HScroll1Change();
  VScroll1Change();
}

// How far the picture is scrolled, in twips.
QPointF GIFForm::ViewOffset() const { return QPointF(-twips_.Left(Picture1), -twips_.Top(Picture1)); }

void GIFForm::HScroll1Change() { MovePicture(Axis{twips_, true}, HScroll1, hScrollTwips_, Parent, Picture1); }

void GIFForm::VScroll1Change() { MovePicture(Axis{twips_, false}, VScroll1, vScrollTwips_, Parent, Picture1); }

}  // namespace vitrello
