#include "imagefiles/imaging_component.h"

#include <utility>

#include "base/runtime_error.h"

namespace vitrello {

// Placeholder until the component lands.
void ImagingComponent::ImageFile(const std::string&) { Raise(kErrInvalidPicture); }

std::int32_t ImagingComponent::ColorCount() const {
  if (image_.Empty()) return 0;
  return image_.IsPaletted() ? static_cast<std::int32_t>(image_.palette.size()) : 16777216;
}

void ImagingComponent::ReduceColors(std::int16_t, bool, bool) {}

void ImagingComponent::SaveImage(const std::string&) { Raise(kErrInvalidPicture); }

void ImagingComponent::ImagePicture(Image picture) { image_ = std::move(picture); }

void ImagingComponent::PasteClipboard(Image bitmap) { image_ = std::move(bitmap); }

}  // namespace vitrello
