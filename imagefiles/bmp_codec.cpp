#include "imagefiles/bmp_codec.h"

namespace vitrello {

// Placeholder until the codec lands.
Image DecodeBmp(std::span<const std::uint8_t>) { RaiseInvalidPicture("BMP", "not supported yet"); }

std::vector<std::uint8_t> EncodeBmp(const Image&) { RaiseInvalidPicture("BMP", "not supported yet"); }

}  // namespace vitrello
