#include "imagefiles/gif_codec.h"

namespace vitrello {

// Placeholder until the codec lands.
Image DecodeGif(std::span<const std::uint8_t>) { RaiseInvalidPicture("GIF", "not supported yet"); }

std::vector<std::uint8_t> EncodeGif(const Image&) { RaiseInvalidPicture("GIF", "not supported yet"); }

}  // namespace vitrello
