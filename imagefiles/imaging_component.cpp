// SPDX-License-Identifier: GPL-3.0-or-later
// The imaging component: reads a file's header, then as much of the file as its format needs, and decodes
// it by its signature; reduces colours; writes the current image whole or not at all in the format of the
// target's extension.
#include "imagefiles/imaging_component.h"

#include <algorithm>
#include <climits>
#include <span>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "base/byte_file.h"
#include "base/conversions.h"
#include "base/input_file.h"
#include "base/runtime_error.h"
#include "codecs/bmp_codec.h"
#include "codecs/bmp_header.h"
#include "codecs/gif_codec.h"
#include "codecs/image_format.h"
#include "codecs/jpeg_codec.h"
#include "codecs/pcx_codec.h"
#include "codecs/png_codec.h"
#include "codecs/tiff_codec.h"
#include "codecs/tiff_directory.h"
#include "codecs/webp_codec.h"
#include "reduction/color_reduction.h"

namespace vitrello {
namespace {

constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 30;  // 1 GiB
constexpr const char* kAcceptedExtensions = ".bmp, .gif, .jpg, .jpeg, .tif, .tiff, .pcx, .png or .webp";

std::string FirstBytesInHex(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size() && i < 8; ++i) {
    if (i > 0) text += ' ';
    text += Hex(bytes[i], 2);
  }
  return text;
}

Image Decode(ImageFormat format, std::span<const std::uint8_t> bytes) {
  switch (format) {
    case ImageFormat::kGif: return DecodeGif(bytes);
    case ImageFormat::kBmp: return DecodeBmp(bytes);
    case ImageFormat::kJpeg: return DecodeJpeg(bytes);
    case ImageFormat::kTiff: return DecodeTiff(bytes);
    case ImageFormat::kPcx: return DecodePcx(bytes);
    case ImageFormat::kPng: return DecodePng(bytes);
    case ImageFormat::kWebp: return DecodeWebp(bytes);
    case ImageFormat::kUnknown: break;
  }
  Raise(kErrInvalidPicture);
}

std::vector<std::uint8_t> Encode(ImageFormat format, const Image& image) {
  switch (format) {
    case ImageFormat::kGif:
      // GIF holds only paletted images: a true-colour one goes down to 256 colours as ReduceColors does.
      return image.IsPaletted() ? EncodeGif(image) : EncodeGif(ReduceToPalette(image, 256, false));
    case ImageFormat::kBmp: return EncodeBmp(image);
    case ImageFormat::kJpeg: return EncodeJpeg(image);
    case ImageFormat::kTiff: return EncodeTiff(image);
    case ImageFormat::kPcx: return EncodePcx(image);
    case ImageFormat::kPng:
      // An 8-bit palette PNG without transparency, a true-colour image reduced as for GIF.
      return EncodePalettePng(image.IsPaletted() ? image : ReduceToPalette(image, 256, false));
    case ImageFormat::kWebp: return EncodeLosslessWebp(image);  // opaque, true colour as it is
    case ImageFormat::kUnknown: break;
  }
  Raise(kErrInvalidProperty);
}

// What the header of the file says, by its format; the whole file for a format without a header check.
FileHeader HeaderOf(ImageFormat format, InputFile& file, std::span<const std::uint8_t> start) {
  switch (format) {
    case ImageFormat::kGif: return GifFileHeader(file, start);
    case ImageFormat::kBmp: return BmpFileHeader(start, file.Length());
    case ImageFormat::kJpeg: return JpegFileHeader(file);
    case ImageFormat::kTiff: return TiffFileHeader(file, start);
    case ImageFormat::kPcx: return PcxFileHeader(start, file.Length());
    case ImageFormat::kPng: return PngFileHeader(start, file.Length());
    case ImageFormat::kWebp: return WebpFileHeader(start, file.Length());
    default: break;
  }
  return FileHeader{{}, file.Length()};
}

// Reads the file's start, tells its format and checks its header; raises as ImageFile does.
ImageFormat ReadHeader(InputFile& file, std::vector<std::uint8_t>& start, FileHeader& header) {
  file.ReadStart(start, kHeaderBytes, kMaxFileBytes);
  if (start.empty()) RaiseForFile(kErrInvalidPicture, file.Path(), "the file is empty");
  ImageFormat format = FormatOfBytes(start);
  if (format == ImageFormat::kUnknown) {
    RaiseForFile(kErrInvalidPicture, file.Path(),
                 "not a GIF, BMP, JPEG, TIFF, PCX, PNG or WebP file (it starts with " + FirstBytesInHex(start) + ")");
  }
  header = HeaderOf(format, file, start);
  return format;
}

}  // namespace

std::optional<FileHeader> ImageFileHeader(const std::string& path) {
  try {
    InputFile file(path);
    std::vector<std::uint8_t> start;
    FileHeader header;
    ReadHeader(file, start, header);
    header.bytesNeeded = file.Length() == InputFile::kUnknownLength ? start.size()
                                                                      : std::min(header.bytesNeeded, file.Length());
    return header;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void ImagingComponent::ImageFile(const std::string& path) {
  refusedSize_.reset();
  firstFrameOnly_.reset();
  Image decoded;
  std::int32_t frames = 1;
  try {
    InputFile file(path);
    std::vector<std::uint8_t> bytes;
    FileHeader header;
    ImageFormat format = ReadHeader(file, bytes, header);
    file.ReadStart(bytes, header.bytesNeeded, kMaxFileBytes);
    if (bytes.size() > header.bytesNeeded) bytes.resize(header.bytesNeeded);  // what the start read past it
    decoded = Decode(format, bytes);
    // Frames that are not kept are not read either: the header has counted them.
    if (header.framePixels == 0 && header.frames > static_cast<std::uint64_t>(decoded.animation.frameCount)) {
      decoded.animation.frameCount = static_cast<std::int32_t>(std::min<std::uint64_t>(header.frames, INT32_MAX));
    }
    // An animated WebP's later frames are not read; the picture stays a still one, of which
    // FirstFrameOnly tells.
    if (format == ImageFormat::kWebp) frames = WebpFrameCount(bytes);
  } catch (RuntimeError& error) {
    // A decoder raises on bytes; its refusal concerns the file they came from.
    if (error.Number() == kErrInvalidPicture && error.Path().empty()) error.SetPath(path);
    if (const auto* tooLarge = dynamic_cast<const PictureTooLarge*>(&error)) refusedSize_ = tooLarge->Size();
    throw;
  }
  image_ = std::move(decoded);
  if (frames > 1) firstFrameOnly_ = frames;
}

std::int32_t ImagingComponent::ColorCount() const {
  if (image_.Empty()) return 0;
  return image_.IsPaletted() ? static_cast<std::int32_t>(image_.palette.size()) : 16777216;
}

void ImagingComponent::ReduceColors(std::int16_t colors, bool dither, bool /*optimize*/) {
  if (image_.Empty()) {
    Raise(kErrInvalidPicture, "no current image to reduce");
  }
  image_ = ReduceToPalette(image_, colors, dither);
}

void ImagingComponent::SaveImage(const std::string& path) { SaveImage(path, {}, ExistingTarget::kReplace); }

namespace {

// The format a save to path writes. Raises 380 for a path whose extension names none.
ImageFormat SaveFormat(const std::string& path) {
  ImageFormat format = FormatOfExtension(path);
  if (format == ImageFormat::kUnknown) {
    std::string_view extension = ExtensionOf(path);
    std::string named = extension.empty() ? "a name without an extension"
                                          : "the extension \"" + std::string(extension) + "\"";
    Raise(kErrInvalidProperty, "cannot save " + path + ": " +
                                   named + " names no image format; use " + kAcceptedExtensions);
  }
  return format;
}

// The encoded file written whole or not at all.
void WriteWhole(const std::string& path, const std::vector<std::uint8_t>& bytes, ExistingTarget existing,
                const ImagingComponent::EncodedWrite& write) {
  WriteFileAtomically(path, [&](ByteFile& file) { write(file, bytes); }, existing);
}

void WritePlain(ByteFile& file, std::span<const std::uint8_t> encoded) { file.WriteAt(0, encoded); }

[[noreturn]] void RaiseIndexWithoutPalette(const std::string& path) {
  Raise(kErrInvalidCall, "cannot save " + path + " with a transparent index: the image has no palette");
}

// The alpha plane of a WebP save: the one given, or the transparent index's pixels fully transparent and
// the others opaque (the pixels of the palette PNG), or none for an opaque file.
std::vector<std::uint8_t> WebpAlpha(const std::string& path, const Image& image, const PngTransparency& transparency) {
  if (!transparency.alpha.empty() || !transparency.transparentIndex) return transparency.alpha;
  if (!image.IsPaletted()) RaiseIndexWithoutPalette(path);
  const std::uint8_t index = *transparency.transparentIndex;
  if (index >= image.palette.size()) {
    Raise(kErrInvalidCall, "cannot save " + path + ": the transparent index " + std::to_string(index) +
                               " lies past the palette of " + std::to_string(image.palette.size()) + " entries");
  }
  std::vector<std::uint8_t> alpha(image.pixels.size());
  std::transform(image.pixels.begin(), image.pixels.end(), alpha.begin(),
                 [index](std::uint8_t pixel) { return pixel == index ? 0 : 255; });
  return alpha;
}

}  // namespace

void ImagingComponent::SaveImage(const std::string& path, const std::function<void(ByteFile&)>& finish,
                                 ExistingTarget existing) {
  SaveImage(path, existing, EncodedWrite([&](ByteFile& file, std::span<const std::uint8_t> encoded) {
              WritePlain(file, encoded);
              if (finish) finish(file);
            }));
}

void ImagingComponent::SaveImage(const std::string& path, ExistingTarget existing, const EncodedWrite& write) {
  ImageFormat format = SaveFormat(path);
  if (image_.Empty()) {
    Raise(kErrInvalidPicture, "no current image to save");
  }
  WriteWhole(path, Encode(format, image_), existing, write);
}

void ImagingComponent::SaveImage(const std::string& path, ExistingTarget existing,
                                 const PngTransparency& transparency) {
  const ImageFormat format = SaveFormat(path);
  if (format != ImageFormat::kPng && format != ImageFormat::kWebp) {
    Raise(kErrInvalidCall, "cannot save " + path + " with transparency: only a .png or .webp name takes it here");
  }
  if (image_.Empty()) {
    Raise(kErrInvalidPicture, "no current image to save");
  }
  if (format == ImageFormat::kWebp) {
    WriteWhole(path, EncodeLosslessWebp(image_, WebpAlpha(path, image_, transparency)), existing, WritePlain);
  } else if (!transparency.alpha.empty()) {
    WriteWhole(path, EncodeRgbaPng(image_, transparency.alpha), existing, WritePlain);
  } else if (image_.IsPaletted() || !transparency.transparentIndex) {
    WriteWhole(path,
               image_.IsPaletted() ? EncodePalettePng(image_, transparency.transparentIndex)
                                   : Encode(ImageFormat::kPng, image_),
               existing, WritePlain);
  } else {
    RaiseIndexWithoutPalette(path);
  }
}

namespace {

// A picture handed over must hold pixels: an empty view has nothing to save.
Image Checked(Image picture) {
  if (picture.Empty()) Raise(kErrInvalidPicture, "no picture is shown; open an image first");
  return picture;
}

}  // namespace

void ImagingComponent::ImagePicture(Image picture) { image_ = Checked(std::move(picture)); }

void ImagingComponent::PasteClipboard(Image bitmap) {
  image_ = Checked(std::move(bitmap));
  firstFrameOnly_.reset();
}

}  // namespace vitrello
