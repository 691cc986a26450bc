// SPDX-License-Identifier: GPL-3.0-or-later
// The imaging component: holds one current image, loads it from any of the seven formats, reduces it to
// 256 colours and writes it in the format of a path's extension. Failures are numbered run-time errors.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "base/byte_file.h"
#include "picture/image.h"

namespace vitrello {

// What a PNG or WebP save writes besides the colours. The default: an opaque palette PNG, an opaque
// lossless WebP.
struct PngTransparency {
  // A palette PNG whose tRNS chunk makes this index, and no other, fully transparent; a WebP of the same
  // pixels.
  std::optional<std::uint8_t> transparentIndex;
  // When not empty: a 32-bit RGBA PNG (a WebP with alpha) instead, pixel i taking alpha[i] (0
  // transparent, 255 opaque).
  std::vector<std::uint8_t> alpha;
};

// What the header of the image file at path says (its declared size and the bytes ImageFile would read),
// as ImageFile reads it; none when ImageFile would refuse the file from its header.
std::optional<FileHeader> ImageFileHeader(const std::string& path);

class ImagingComponent {
 public:
  // Set to 1 before a load and 2 before a save, as the open and the save do. Loading and saving need no
  // mode here (the format comes from the file's contents or the target's extension), so it keeps none.
  void IoMode(int /*mode*/) {}

  // Loads the file at path (GIF, BMP, JPEG, TIFF, PCX, PNG or WebP, told by its contents, not its name) as
  // the current image; of an animated WebP, its first frame. The header is read and checked first, and
  // then only as much of the file as its format needs, so that a file that the header shows to be broken
  // or too large costs no more. Raises 53 for a missing file, 481 for an empty, unknown or broken file, 7
  // when over 1 GiB would have to be read or memory runs out, 75 for what is not a regular file, others
  // as RaiseFileError; the current image then stays. The file errors, the refusals (481) and the 1 GiB
  // limit carry path as the file they concern. Of a GIF animation the header shows too large to keep,
  // the first frame alone is read, and animation.frameCount is the header's count of its frames; an
  // animated WebP's picture keeps frameCount 1 (its frames are not kept) and FirstFrameOnly counts them.
  void ImageFile(const std::string& path);
  // The declared size of the picture that the last ImageFile refused as too large to open; none when
  // the last load succeeded or failed for another reason.
  std::optional<PictureSize> RefusedSize() const { return refusedSize_; }
  // The frames of the animation of which the last ImageFile loaded only the first (an animated WebP);
  // none when it loaded a still picture or failed, or a paste came since.
  std::optional<std::int32_t> FirstFrameOnly() const { return firstFrameOnly_; }

  // Palette entries of a paletted image, 16777216 for a true-colour one, 0 with no image.
  std::int32_t ColorCount() const;

  // Brings the current image to exactly `colors` palette entries (1-256), the unused ones black, without
  // dithering when `dither` is false. A paletted image keeps its palette in order and its indices; an
  // image of at most `colors` colours keeps them exactly, used colours first. Raises 481 with no image, 5
  // for `colors` outside 1-256, 7 when memory runs out; the image then stays. Every caller asks for an
  // optimized palette, and a palette chosen for the image is the only one this component makes, so
  // `optimize` changes nothing.
  void ReduceColors(std::int16_t colors, bool dither, bool optimize);

  // Writes the current image to path in the format of its extension (.bmp .gif .jpg .jpeg .tif .tiff
  // .pcx .png .webp, any letter case), as WriteFileAtomically does: through a temporary file beside it that
  // replaces the target only once complete; PNG is written as an 8-bit palette file without
  // transparency, and a true-colour image goes to GIF or PNG as a reduced copy; WebP is written lossless
  // and opaque, in the image's own colours. Raises 380
  // for another extension, 481 with no image, the file error otherwise (the target then stays as it
  // was). The image stays.
  void SaveImage(const std::string& path);
  // As SaveImage, and `finish` then works on the written file before it takes path's name, so that a
  // failure there too leaves the target as it was; an existing target is handled as `existing` says.
  void SaveImage(const std::string& path, const std::function<void(ByteFile&)>& finish,
                 ExistingTarget existing);
  // As SaveImage, with `write` putting the encoded file into the new, empty temporary file in place of
  // a plain copy of its bytes.
  using EncodedWrite = std::function<void(ByteFile& file, std::span<const std::uint8_t> encoded)>;
  void SaveImage(const std::string& path, ExistingTarget existing, const EncodedWrite& write);
  // As SaveImage to a path ending in .png or .webp (any letter case), written with `transparency`: a
  // transparent index makes a palette PNG of a paletted image, an alpha plane an RGBA PNG of any image; a
  // WebP is lossless with the same pixels as that PNG. Raises 5 for a path of another format, a
  // transparent index with a true-colour image or past the palette, or an alpha plane of another size;
  // otherwise as SaveImage.
  void SaveImage(const std::string& path, ExistingTarget existing, const PngTransparency& transparency);

  // The picture becomes the current image; an empty picture raises 481 and the image stays.
  void ImagePicture(Image picture);
  // The clipboard's bitmap, as the caller read it, becomes the current image; as ImagePicture, and it
  // comes from no file: FirstFrameOnly is none.
  void PasteClipboard(Image bitmap);

  // Ends the editing of the current image before a save; nothing to do here.
  void FinishImage() {}
  // The control's stock refresh; nothing to draw here.
  void Refresh() {}

  std::int32_t PixelWidth() const { return image_.width; }
  std::int32_t PixelHeight() const { return image_.height; }

  const Image& Current() const { return image_; }
  // The frames of the current image, which keeps its pixels and frameCount 1.
  Animation TakeAnimation() { return std::exchange(image_.animation, Animation{}); }

 private:
  Image image_;
  std::optional<PictureSize> refusedSize_;
  std::optional<std::int32_t> firstFrameOnly_;
};

}  // namespace vitrello
