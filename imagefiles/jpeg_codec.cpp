#include "imagefiles/jpeg_codec.h"

namespace vitrello {

// Placeholder until the codec lands.
Image DecodeJpeg(std::span<const std::uint8_t>) { RaiseInvalidPicture("JPEG", "not supported yet"); }

std::vector<std::uint8_t> EncodeJpeg(const Image&) { RaiseInvalidPicture("JPEG", "not supported yet"); }

}  // namespace vitrello
