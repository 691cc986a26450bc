// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/image.h"

#include <string>

#include "base/runtime_error.h"

namespace vitrello {

// Reads single pixels of a picture and decides which picture sizes and animations are accepted,
// with the texts for refusals. Both size checks first refuse sides below 1. CheckImageSize then
// applies the limits for opening and throws PictureTooLarge, while CheckEncodableSize limits only
// the pixel total. PixelColor checks no bounds: x and y must lie within the picture.
Rgb Image::PixelColor(std::int32_t x, std::int32_t y) const {
  std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
  if (IsPaletted()) return palette[pixels[at]];
  return Rgb{pixels[3 * at], pixels[3 * at + 1], pixels[3 * at + 2]};
}

void RaiseInvalidPicture(std::string_view format, std::string_view detail) {
  Raise(kErrInvalidPicture, std::string(format) + ": " + std::string(detail));
}

bool AnimationFits(std::uint64_t framePixels, std::uint64_t frames) {
  // The first test holds frames to 134217728 / 1024 = 131072, so that the product can't overflow
  // nor the subtraction wrap below zero. 1000 frames leave room for 133193728 pixels.
  return frames <= kMaxAnimationBytes / kFrameOverhead && framePixels <= kMaxAnimationBytes - frames * kFrameOverhead;
}

bool PictureSizeOpens(PictureSize size) {
  // The sides are tested first, so the division never meets a zero height, and dividing avoids an
  // overflowing product. 32767 x 4096 opens; 32767 x 4097 doesn't.
  return size.width >= 1 && size.height >= 1 && size.width <= kMaxImageSide && size.height <= kMaxImageSide &&
         size.width <= kMaxImagePixels / size.height;
}

std::string PictureSizeLimitText(PictureSize size) {
  return std::to_string(size.width) + " x " + std::to_string(size.height) +
         " exceeds the limit: the largest picture that opens is " + std::to_string(kMaxImageSide) +
         " pixels wide or high and " + std::to_string(kMaxImagePixels) + " pixels in all";
}

std::string TooLargeToOpenText(PictureSize size) {
  return "The picture is " + std::to_string(size.width) + " x " + std::to_string(size.height) +
         " pixels, too large to open. The largest picture that opens is " + std::to_string(kMaxImageSide) +
         " pixels wide or high and " + std::to_string(kMaxImagePixels) + " pixels in all.";
}

namespace {

void CheckHasPixels(std::int64_t width, std::int64_t height, std::string_view format) {
  if (width <= 0 || height <= 0) {
    RaiseInvalidPicture(format, "image size " + std::to_string(width) + " x " + std::to_string(height) +
                                    " has no pixels");
  }
}

}  // namespace

void CheckEncodableSize(std::int64_t width, std::int64_t height, std::string_view format) {
  CheckHasPixels(width, height, format);
  // CheckHasPixels has already raised for a height of 0, which would break this division.
  if (width > kMaxImagePixels / height) {
    RaiseInvalidPicture(format, "image size " + std::to_string(width) + " x " + std::to_string(height) +
                                    " exceeds the limit of " + std::to_string(kMaxImagePixels) + " pixels");
  }
}

void CheckImageSize(std::int64_t width, std::int64_t height, std::string_view format) {
  CheckHasPixels(width, height, format);
  PictureSize size{width, height};
  if (!PictureSizeOpens(size)) {
    throw PictureTooLarge(size, std::string(format) + ": image size " + PictureSizeLimitText(size));
  }
}

}  // namespace vitrello
