#include "imagefiles/tiff_codec.h"

namespace vitrello {

// Placeholder until the codec lands.
Image DecodeTiff(std::span<const std::uint8_t>) { RaiseInvalidPicture("TIFF", "not supported yet"); }

std::vector<std::uint8_t> EncodeTiff(const Image&) { RaiseInvalidPicture("TIFF", "not supported yet"); }

}  // namespace vitrello
