// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/view_zoom.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace vitrello {

namespace {

constexpr std::array<Zoom, 9> kSteps{{{1, 16}, {1, 8}, {1, 4}, {1, 2}, {1, 1}, {2, 1}, {4, 1}, {8, 1}, {16, 1}}};
constexpr std::int64_t kScaleDenominator = 120;
constexpr int kMostSamples = 3;    // per direction, where a device pixel spans several image pixels
constexpr std::int64_t kCheckerSquare = 8;  // screen pixels
const QRgb kCheckerWhite = qRgb(255, 255, 255);
const QRgb kCheckerGrey = qRgb(204, 204, 204);

// a / b rounded towards minus infinity; b > 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && (a < 0) ? 1 : 0); }

// a < b for zooms.
bool Below(Zoom a, Zoom b) { return a.num * b.den < b.num * a.den; }

}  // namespace

Zoom MakeZoom(std::int64_t num, std::int64_t den) {
  if (num <= 0 || den <= 0) return kActualSize;
  const std::int64_t common = std::gcd(num, den);
  return Zoom{num / common, den / common};
}

Zoom ZoomInStep(Zoom zoom) {
  for (Zoom step : kSteps) {
    if (Below(zoom, step)) return step;
  }
  return zoom;
}

Zoom ZoomOutStep(Zoom zoom) {
  for (auto step = kSteps.rbegin(); step != kSteps.rend(); ++step) {
    if (Below(*step, zoom)) return *step;
  }
  return zoom;
}

Zoom FitZoom(std::int64_t width, std::int64_t height, std::int64_t viewWidth, std::int64_t viewHeight) {
  width = std::max<std::int64_t>(width, 1);
  height = std::max<std::int64_t>(height, 1);
  viewWidth = std::max<std::int64_t>(viewWidth, 1);
  viewHeight = std::max<std::int64_t>(viewHeight, 1);
  // The narrower of the two fits: viewWidth / width or viewHeight / height.
  const Zoom fit = viewWidth * height <= viewHeight * width ? MakeZoom(viewWidth, width) : MakeZoom(viewHeight, height);
  if (Below(fit, kActualSize)) return fit;
  return std::min(MakeZoom(fit.num / fit.den, 1), kSteps.back(), Below);
}

std::int64_t ZoomedLength(std::int64_t pixels, Zoom zoom) {
  if (pixels <= 0) return 0;
  return std::max<std::int64_t>(1, pixels * zoom.num / zoom.den);
}

double ZoomPercent(Zoom zoom) { return 100.0 * static_cast<double>(zoom.num) / static_cast<double>(zoom.den); }

DeviceScale DeviceScaleOf(double devicePixelRatio) {
  const auto num = static_cast<std::int64_t>(std::llround(devicePixelRatio * kScaleDenominator));
  if (num <= 0) return DeviceScale{};
  const std::int64_t common = std::gcd(num, kScaleDenominator);
  return DeviceScale{num / common, kScaleDenominator / common};
}

// The sample's point, in device pixels, is device + (2 sample + 1) / (2 samples); in screen pixels of the
// view that is point * den / num - origin, and in image pixels that times zoom.den / zoom.num.
std::int64_t ViewAxis::SampleAt(std::int64_t device, int sample, int samples) const {
  const std::int64_t twice = 2 * static_cast<std::int64_t>(samples);
  const std::int64_t screen = (twice * device + 2 * sample + 1) * scale_.den - twice * origin_ * scale_.num;
  return FloorDiv(screen * zoom_.den, twice * scale_.num * zoom_.num);
}

std::int64_t ViewAxis::ScreenPixelAt(std::int64_t device) const {
  return FloorDiv((2 * device + 1) * scale_.den - 2 * origin_ * scale_.num, 2 * scale_.num);
}

// An event's position is the device pixel's own divided by the scale: a hair below a whole device pixel
// is that pixel.
std::int64_t ViewAxis::DevicePixelOf(double position) const {
  return static_cast<std::int64_t>(
      std::floor(position * static_cast<double>(scale_.num) / static_cast<double>(scale_.den) + 1e-6));
}

std::int64_t ViewAxis::Span() const {
  const std::int64_t imagePixels = zoom_.den * scale_.den;
  const std::int64_t devicePixels = zoom_.num * scale_.num;
  return (imagePixels + devicePixels - 1) / devicePixels;
}

namespace {

// The samples of one direction for each device pixel of a row or column: image pixels, -1 outside.
std::vector<std::int64_t> Samples(const ViewAxis& axis, int first, int count, int samples, int pictureLength) {
  std::vector<std::int64_t> pixels(static_cast<std::size_t>(count) * samples);
  for (int d = 0; d < count; ++d) {
    for (int s = 0; s < samples; ++s) {
      const std::int64_t pixel = axis.SampleAt(first + d, s, samples);
      pixels[static_cast<std::size_t>(d) * samples + s] = pixel >= 0 && pixel < pictureLength ? pixel : -1;
    }
  }
  return pixels;
}

// The checkerboard's square parity of each device pixel along one direction.
std::vector<std::uint8_t> CheckerParities(const ViewAxis& axis, int first, int count) {
  std::vector<std::uint8_t> parities(static_cast<std::size_t>(count));
  for (int d = 0; d < count; ++d) {
    parities[static_cast<std::size_t>(d)] = static_cast<std::uint8_t>(FloorDiv(axis.ScreenPixelAt(first + d), kCheckerSquare) & 1);
  }
  return parities;
}

// The colours of one image row, read in place for a picture of 8-bit indices.
class PictureRow {
 public:
  // `checkered`: one byte per image pixel, or none.
  PictureRow(const QImage& picture, const std::uint8_t* checkered)
      : picture_(picture), checkered_(checkered), indexed_(picture.format() == QImage::Format_Indexed8) {
    const QList<QRgb> colors = picture.colorTable();
    table_.fill(qRgb(0, 0, 0));
    std::copy_n(colors.begin(), std::min<qsizetype>(colors.size(), 256), table_.begin());
  }

  void Select(std::int64_t y) {
    y_ = static_cast<int>(y);
    indices_ = indexed_ ? picture_.constScanLine(y_) : nullptr;
    mask_ = checkered_ ? checkered_ + static_cast<std::size_t>(y_) * picture_.width() : nullptr;
  }
  bool Checkered(std::int64_t x) const { return mask_ && mask_[x]; }
  QRgb Color(std::int64_t x) const {
    if (indices_) return table_[indices_[x]];
    return picture_.pixel(static_cast<int>(x), y_);
  }

 private:
  const QImage& picture_;
  const std::uint8_t* checkered_;
  std::array<QRgb, 256> table_{};
  const bool indexed_;
  int y_ = 0;
  const std::uint8_t* indices_ = nullptr;
  const std::uint8_t* mask_ = nullptr;
};

}  // namespace

QImage DrawView(const QImage& picture, const std::vector<std::uint8_t>& checkered, const ViewAxis& across,
                const ViewAxis& down, const QRect& devices, QRgb background) {
  QImage drawn(devices.size(), QImage::Format_RGB32);
  const bool masked =
      checkered.size() == static_cast<std::size_t>(picture.width()) * static_cast<std::size_t>(picture.height());
  const int kx = static_cast<int>(std::clamp<std::int64_t>(across.Span(), 1, kMostSamples));
  const int ky = static_cast<int>(std::clamp<std::int64_t>(down.Span(), 1, kMostSamples));
  const std::vector<std::int64_t> columns = Samples(across, devices.left(), devices.width(), kx, picture.width());
  const std::vector<std::int64_t> rows = Samples(down, devices.top(), devices.height(), ky, picture.height());
  const std::vector<std::uint8_t> columnParity = CheckerParities(across, devices.left(), devices.width());
  const std::vector<std::uint8_t> rowParity = CheckerParities(down, devices.top(), devices.height());
  PictureRow row(picture, masked ? checkered.data() : nullptr);
  const int samples = kx * ky;
  std::vector<std::array<int, 3>> sums(static_cast<std::size_t>(devices.width()));
  for (int r = 0; r < devices.height(); ++r) {
    auto* line = reinterpret_cast<QRgb*>(drawn.scanLine(r));
    std::fill(sums.begin(), sums.end(), std::array<int, 3>{0, 0, 0});
    for (int sy = 0; sy < ky; ++sy) {
      const std::int64_t y = rows[static_cast<std::size_t>(r) * ky + sy];
      if (y >= 0) row.Select(y);
      for (int c = 0; c < devices.width(); ++c) {
        const QRgb checker = (columnParity[c] ^ rowParity[r]) ? kCheckerGrey : kCheckerWhite;
        for (int sx = 0; sx < kx; ++sx) {
          const std::int64_t x = columns[static_cast<std::size_t>(c) * kx + sx];
          const QRgb color = y < 0 || x < 0 ? background : row.Checkered(x) ? checker : row.Color(x);
          if (samples == 1) {
            line[c] = color;
          } else {
            sums[c][0] += qRed(color);
            sums[c][1] += qGreen(color);
            sums[c][2] += qBlue(color);
          }
        }
      }
    }
    if (samples == 1) continue;
    for (int c = 0; c < devices.width(); ++c) {
      line[c] = qRgb((sums[c][0] + samples / 2) / samples, (sums[c][1] + samples / 2) / samples,
                     (sums[c][2] + samples / 2) / samples);
    }
  }
  return drawn;
}

}  // namespace vitrello
