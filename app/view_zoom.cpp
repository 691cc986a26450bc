// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/view_zoom.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <thread>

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
std::vector<int> Samples(const ViewAxis& axis, int first, int count, int samples, int pictureLength) {
  std::vector<int> pixels(static_cast<std::size_t>(count) * samples);
  for (int d = 0; d < count; ++d) {
    for (int s = 0; s < samples; ++s) {
      const std::int64_t pixel = axis.SampleAt(first + d, s, samples);
      const bool inside = pixel >= 0 && pixel < pictureLength;
      pixels[static_cast<std::size_t>(d) * samples + s] = inside ? static_cast<int>(pixel) : -1;
    }
  }
  return pixels;
}

// The checkerboard's square parity of each device pixel along one direction.
std::vector<std::uint8_t> CheckerParities(const ViewAxis& axis, int first, int count) {
  std::vector<std::uint8_t> parities(static_cast<std::size_t>(count));
  for (int d = 0; d < count; ++d) {
    const std::int64_t square = FloorDiv(axis.ScreenPixelAt(first + d), kCheckerSquare);
    parities[static_cast<std::size_t>(d)] = static_cast<std::uint8_t>(square & 1);
  }
  return parities;
}

// One drawing of device pixels: which image pixels each row and column samples, and the picture's
// colours; its rows can be drawn in bands on several threads.
class ViewDrawing {
 public:
  ViewDrawing(const QImage& picture, const std::vector<std::uint8_t>& checkered, const ViewAxis& across,
              const ViewAxis& down, const QRect& devices, QRgb background)
      : picture_(picture), devices_(devices), background_(background),
        kx_(static_cast<int>(std::clamp<std::int64_t>(across.Span(), 1, kMostSamples))),
        ky_(static_cast<int>(std::clamp<std::int64_t>(down.Span(), 1, kMostSamples))),
        columns_(Samples(across, devices.left(), devices.width(), kx_, picture.width())),
        rows_(Samples(down, devices.top(), devices.height(), ky_, picture.height())),
        indexed_(picture.format() == QImage::Format_Indexed8) {
    const QList<QRgb> colors = picture.colorTable();
    table_.fill(qRgb(0, 0, 0));
    std::copy_n(colors.begin(), std::min<qsizetype>(colors.size(), 256), table_.begin());
    if (checkered.size() == static_cast<std::size_t>(picture.width()) * static_cast<std::size_t>(picture.height())) {
      mask_ = checkered.data();
      columnParity_ = CheckerParities(across, devices.left(), devices.width());
      rowParity_ = CheckerParities(down, devices.top(), devices.height());
    }
  }

  // How many image pixels the drawing reads.
  std::int64_t Reads() const { return static_cast<std::int64_t>(devices_.width()) * devices_.height() * kx_ * ky_; }

  // Rows `first` to `end` of the drawing, whose row r starts at bits + r * stride.
  void DrawRows(uchar* bits, qsizetype stride, int first, int end) const {
    std::vector<std::uint32_t> redBlue(static_cast<std::size_t>(devices_.width()));
    std::vector<std::uint32_t> green(static_cast<std::size_t>(devices_.width()));
    std::vector<QRgb> colours(static_cast<std::size_t>(devices_.width()));
    const auto samples = static_cast<std::uint32_t>(kx_ * ky_);
    for (int r = first; r < end; ++r) {
      auto* line = reinterpret_cast<QRgb*>(bits + r * stride);
      if (samples == 1) {
        DrawSamples(line, r, rows_[static_cast<std::size_t>(r)], 0);
        continue;
      }
      std::fill(redBlue.begin(), redBlue.end(), 0);
      std::fill(green.begin(), green.end(), 0);
      for (int sy = 0; sy < ky_; ++sy) {
        for (int sx = 0; sx < kx_; ++sx) {
          DrawSamples(colours.data(), r, rows_[static_cast<std::size_t>(r) * ky_ + sy], sx);
          for (int c = 0; c < devices_.width(); ++c) {
            redBlue[c] += colours[c] & 0xff00ffu;
            green[c] += colours[c] & 0xff00u;
          }
        }
      }
      for (int c = 0; c < devices_.width(); ++c) {
        const std::uint32_t red = ((redBlue[c] >> 16) + samples / 2) / samples;
        const std::uint32_t blue = ((redBlue[c] & 0xffffu) + samples / 2) / samples;
        const std::uint32_t mean = ((green[c] >> 8) + samples / 2) / samples;
        line[c] = qRgb(static_cast<int>(red), static_cast<int>(mean), static_cast<int>(blue));
      }
    }
  }

 private:
  // Sample `sx` of each device pixel of row `r` from image row `y` (-1 outside) into `out`.
  void DrawSamples(QRgb* out, int r, int y, int sx) const {
    const int width = devices_.width();
    if (y < 0) {
      std::fill(out, out + width, background_);
      return;
    }
    const int* columns = columns_.data() + sx;
    const std::uint8_t* indices = indexed_ ? picture_.constScanLine(y) : nullptr;
    for (int c = 0; c < width; ++c) {
      const int x = columns[static_cast<std::size_t>(c) * kx_];
      out[c] = x < 0 ? background_ : indices ? table_[indices[x]] : picture_.pixel(x, y);
    }
    if (!mask_) return;
    const std::uint8_t* mask = mask_ + static_cast<std::size_t>(y) * picture_.width();
    for (int c = 0; c < width; ++c) {
      const int x = columns[static_cast<std::size_t>(c) * kx_];
      if (x >= 0 && mask[x]) out[c] = (columnParity_[c] ^ rowParity_[r]) ? kCheckerGrey : kCheckerWhite;
    }
  }

  const QImage& picture_;
  const QRect devices_;
  const QRgb background_;
  const int kx_;
  const int ky_;
  const std::vector<int> columns_;
  const std::vector<int> rows_;
  const bool indexed_;
  std::array<QRgb, 256> table_{};
  const std::uint8_t* mask_ = nullptr;
  std::vector<std::uint8_t> columnParity_;
  std::vector<std::uint8_t> rowParity_;
};

// A drawing that reads more image pixels than this is shared out to several threads, in bands of rows.
constexpr std::int64_t kReadsForOneThread = 1 << 19;
constexpr unsigned kMostThreads = 8;

}  // namespace

QImage DrawView(const QImage& picture, const std::vector<std::uint8_t>& checkered, const ViewAxis& across,
                const ViewAxis& down, const QRect& devices, QRgb background) {
  QImage drawn(devices.size(), QImage::Format_RGB32);
  const ViewDrawing drawing(picture, checkered, across, down, devices, background);
  const auto wanted =
      static_cast<unsigned>(std::min<std::int64_t>(drawing.Reads() / kReadsForOneThread + 1, kMostThreads));
  const unsigned threads = std::max(1u, std::min({wanted, std::thread::hardware_concurrency(),
                                                  static_cast<unsigned>(std::max(devices.height(), 1))}));
  uchar* bits = drawn.bits();
  const qsizetype stride = drawn.bytesPerLine();
  std::vector<std::thread> helpers;
  const int band = (devices.height() + static_cast<int>(threads) - 1) / static_cast<int>(threads);
  for (unsigned t = 1; t < threads; ++t) {
    const int first = std::min(static_cast<int>(t) * band, devices.height());
    const int end = std::min(first + band, devices.height());
    helpers.emplace_back([&drawing, bits, stride, first, end] { drawing.DrawRows(bits, stride, first, end); });
  }
  drawing.DrawRows(bits, stride, 0, std::min(band, devices.height()));
  for (std::thread& helper : helpers) helper.join();
  return drawn;
}

}  // namespace vitrello
