// The imaging component: reads a file whole and decodes it by its signature, reduces colours, and writes
// the current image whole or not at all in the format of the target's extension.
#include "imagefiles/imaging_component.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <span>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "base/byte_file.h"
#include "base/runtime_error.h"
#include "imagefiles/bmp_codec.h"
#include "imagefiles/color_reduction.h"
#include "imagefiles/gif_codec.h"
#include "imagefiles/image_format.h"
#include "imagefiles/jpeg_codec.h"
#include "imagefiles/pcx_codec.h"
#include "imagefiles/tiff_codec.h"

namespace vitrello {
namespace {

constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 30;  // 1 GiB
constexpr const char* kAcceptedExtensions = ".bmp, .gif, .jpg, .jpeg, .tif, .tiff or .pcx";

// Closes a file descriptor on every path out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

[[noreturn]] void RaiseInvalidFile(const std::string& path, const std::string& detail) {
  Raise(kErrInvalidPicture, path + ": " + detail);
}

// The whole file; raises 53 when it is missing, 481 when it is over 1 GiB, and the error of any other
// open or read failure.
std::vector<std::uint8_t> ReadImageFile(const std::string& path) {
  // Non-blocking, so that opening a pipe with no writer doesn't hang; regular files read as usual.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.Get() < 0) RaiseFileError(errno, path);
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) RaiseFileError(errno, path);
  if (!S_ISREG(info.st_mode)) {
    Raise(kErrPathFileAccess, path + " is not a regular file");
  }
  if (static_cast<std::uint64_t>(info.st_size) > kMaxFileBytes) {
    RaiseInvalidFile(path, "the file has " + std::to_string(info.st_size) + " bytes, more than the 1 GiB limit");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::read(file.Get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseFileError(errno, path);
    if (n == 0) break;  // the file shrank while being read
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

std::string FirstBytesInHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < bytes.size() && i < 8; ++i) {
    if (i > 0) text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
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
    case ImageFormat::kUnknown: break;
  }
  Raise(kErrInvalidProperty);
}

}  // namespace

void ImagingComponent::ImageFile(const std::string& path) {
  refusedSize_.reset();
  std::vector<std::uint8_t> bytes = ReadImageFile(path);
  if (bytes.empty()) RaiseInvalidFile(path, "the file is empty");
  ImageFormat format = FormatOfBytes(bytes);
  if (format == ImageFormat::kUnknown) {
    RaiseInvalidFile(path, "not a GIF, BMP, JPEG, TIFF or PCX file (it starts with " + FirstBytesInHex(bytes) +
                               ")");
  }
  Image decoded;
  try {
    decoded = Decode(format, bytes);
  } catch (const RuntimeError& error) {
    if (auto* tooLarge = dynamic_cast<const PictureTooLarge*>(&error)) refusedSize_ = tooLarge->Size();
    if (error.Number() != kErrInvalidPicture) throw;
    RaiseInvalidFile(path, error.Detail());
  }
  image_ = std::move(decoded);
}

std::int32_t ImagingComponent::ColorCount() const {
  if (image_.Empty()) return 0;
  return image_.IsPaletted() ? static_cast<std::int32_t>(image_.palette.size()) : 16777216;
}

void ImagingComponent::ReduceColors(std::int16_t colors, bool dither, bool) {
  if (image_.Empty()) {
    Raise(kErrInvalidPicture, "no current image to reduce");
  }
  image_ = ReduceToPalette(image_, colors, dither);
}

void ImagingComponent::SaveImage(const std::string& path) { SaveImage(path, {}, ExistingTarget::kReplace); }

void ImagingComponent::SaveImage(const std::string& path, const std::function<void(ByteFile&)>& finish,
                                 ExistingTarget existing) {
  ImageFormat format = FormatOfExtension(path);
  if (format == ImageFormat::kUnknown) {
    std::string_view extension = ExtensionOf(path);
    std::string named = extension.empty() ? "a name without an extension"
                                          : "the extension \"" + std::string(extension) + "\"";
    Raise(kErrInvalidProperty, "cannot save " + path + ": " +
                                   named + " names no image format; use " + kAcceptedExtensions);
  }
  if (image_.Empty()) {
    Raise(kErrInvalidPicture, "no current image to save");
  }
  std::vector<std::uint8_t> bytes = Encode(format, image_);
  WriteFileAtomically(
      path,
      [&](ByteFile& file) {
        file.WriteAt(0, bytes);
        if (finish) finish(file);
      },
      existing);
}

namespace {

// A picture handed over must hold pixels: an empty view has nothing to save.
Image Checked(Image picture) {
  if (picture.Empty()) Raise(kErrInvalidPicture, "no picture is shown; open an image first");
  return picture;
}

}  // namespace

void ImagingComponent::ImagePicture(Image picture) { image_ = Checked(std::move(picture)); }

void ImagingComponent::PasteClipboard(Image bitmap) { image_ = Checked(std::move(bitmap)); }

}  // namespace vitrello
