// SPDX-License-Identifier: GPL-3.0-or-later
// The picture view's zoom, in exact arithmetic: screen pixels per image pixel as a fraction, its steps,
// the zoom that fits a picture into a viewport, which image pixel each device pixel of the view shows
// (the one under the device pixel's centre, at any display scale), and the drawing of a part of the view
// in device pixels. A press reads the image pixel that its device pixel shows, so that what a user sees
// under the pointer is what the press reads.
#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>
#include <vector>

namespace vitrello {

// Screen pixels (device-independent) per image pixel: num / den, in lowest terms, both positive.
struct Zoom {
  std::int64_t num = 1;
  std::int64_t den = 1;
  friend bool operator==(const Zoom&, const Zoom&) = default;
};

inline constexpr Zoom kActualSize{1, 1};

// num / den in lowest terms; a zero or negative part gives 1:1.
Zoom MakeZoom(std::int64_t num, std::int64_t den);
// The zoom steps, 1/16, 1/8, 1/4, 1/2, 1, 2, 4, 8 and 16: the first step above `zoom`, or below it; the
// largest and the smallest step stay where they are.
Zoom ZoomInStep(Zoom zoom);
Zoom ZoomOutStep(Zoom zoom);
// The largest zoom at which a picture of `width` x `height` pixels fits a viewport of `viewWidth` x
// `viewHeight` screen pixels: below 1:1 the exact fraction, above it a whole number (image pixels as
// even squares), at most the largest step.
Zoom FitZoom(std::int64_t width, std::int64_t height, std::int64_t viewWidth, std::int64_t viewHeight);
// How many screen pixels `pixels` image pixels take: rounded down, and at least 1 for a picture.
std::int64_t ZoomedLength(std::int64_t pixels, Zoom zoom);
// The zoom in per cent, 100 at 1:1.
double ZoomPercent(Zoom zoom);

// A display scale (device pixels per screen pixel) as a fraction: the nearest with denominator 120,
// which holds 1, 1.25, 1.5, 1.75, 2 and 3 exactly.
struct DeviceScale {
  std::int64_t num = 1;
  std::int64_t den = 1;
};
DeviceScale DeviceScaleOf(double devicePixelRatio);

// One direction of the view on its device: which image pixel, and which screen pixel of the view, each
// device pixel shows, for a view whose top-left corner lies `origin` screen pixels from the device's
// (its place in the window; negative while scrolled).
class ViewAxis {
 public:
  ViewAxis(Zoom zoom, DeviceScale scale, std::int64_t origin) : zoom_(zoom), scale_(scale), origin_(origin) {}
  // The image pixel under the centre of device pixel `device` (outside the picture beyond its edges).
  std::int64_t PixelAt(std::int64_t device) const { return SampleAt(device, 0, 1); }
  // The image pixel under sample `sample` of `samples`, spread evenly over device pixel `device`.
  std::int64_t SampleAt(std::int64_t device, int sample, int samples) const;
  // The screen pixel of the view under the centre of device pixel `device`.
  std::int64_t ScreenPixelAt(std::int64_t device) const;
  // The device pixel that a point `position` screen pixels from the device's origin lies in (a press's
  // position in its window, as the event gives it).
  std::int64_t DevicePixelOf(double position) const;
  // Image pixels per device pixel, rounded up: how many a device pixel spans.
  std::int64_t Span() const;

 private:
  Zoom zoom_;
  DeviceScale scale_;
  std::int64_t origin_;
};

// The device pixels `devices` of a view of `picture`: each the colour of the image pixel it shows, or
// `background` outside the picture. Pixels that `checkered` marks (one byte per image pixel, rows
// top-down; empty for none) show a grey and white checkerboard of 8-screen-pixel squares counted from
// the view's top-left corner. Where a device pixel spans several image pixels it shows the mean of up
// to 3 x 3 samples over them.
QImage DrawView(const QImage& picture, const std::vector<std::uint8_t>& checkered, const ViewAxis& across,
                const ViewAxis& down, const QRect& devices, QRgb background);

}  // namespace vitrello
