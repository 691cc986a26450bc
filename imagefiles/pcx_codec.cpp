#include "imagefiles/pcx_codec.h"

namespace vitrello {

// Placeholder until the codec lands.
Image DecodePcx(std::span<const std::uint8_t>) { RaiseInvalidPicture("PCX", "not supported yet"); }

std::vector<std::uint8_t> EncodePcx(const Image&) { RaiseInvalidPicture("PCX", "not supported yet"); }

}  // namespace vitrello
