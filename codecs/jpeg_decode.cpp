// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG files read through libjpeg: baseline, progressive, greyscale, CMYK and YCCK files read from
// memory (greyscale as 256 grey palette entries, the rest as true colour) and shown upright by their
// EXIF orientation.
//
// libjpeg reports errors by calling error_exit, which here jumps back with longjmp to the phase that
// called it. The phases (the functions that call setjmp) hold no object with a destructor and call
// nothing that throws, so that no C++ destructor or exception ever meets a libjpeg frame; the C++ side
// allocates before a phase and raises once it has returned.
//
// Rows are decoded straight into the image with libjpeg's default accurate integer DCT (JDCT_ISLOW),
// which in libjpeg-turbo is as fast as the inexact one. A picture whose EXIF orientation turns or mirrors
// it passes through a strip of kRowBatch rows that places them upright, so that no second copy of the
// whole picture is ever held.
//
// Damaged data: a file that ends before its end-of-image marker, or whose data libjpeg warns about (a
// premature end of a scan, a bad Huffman code, a lost restart marker, an inconsistent progression), is
// refused with libjpeg's warning, as soon as libjpeg gives it. Two warnings pass, as they leave every
// pixel as the encoder wrote it: extraneous bytes between segments, which libjpeg skips (some writers pad
// with them), and an unknown JFIF revision number. Before any picture memory is taken, a file whose
// entropy-coded data is too short for its frame (every block needs at least a bit) is refused.
#include "codecs/jpeg_codec.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <cstring>
#include <memory>
#include <string>

#include "base/runtime_error.h"
#include "codecs/exif_orientation.h"
#include "codecs/jpeg_errors.h"

namespace vitrello {
namespace {

using namespace jpeg;

// A progressive file needs one pass over its coefficients per scan; ordinary encoders write about 10
// scans, so more than this is a file built to keep the decoder busy.
constexpr int kMaxScans = 500;

// libjpeg's own working memory, set for each picture once its header is read: the whole-image
// coefficient buffers of a progressive or multi-scan file take 2 bytes a sample, plus room for tables and
// row buffers. A file that would need more is refused as out of memory.
constexpr std::uint64_t kBytesPerCoefficient = 2;
constexpr std::uint64_t kWorkingMemorySlack = 16 << 20;

// Rows decoded at a time: the most row pointers handed to jpeg_read_scanlines (which fills at most 4 a
// call), and the rows of the strip that a picture stored turned or mirrored passes through.
constexpr JDIMENSION kRowBatch = 16;

// Called by libjpeg between passes and while it reads the scans of a multi-scan file.
void CheckScanCount(j_common_ptr info) {
  if (!info->is_decompressor) return;
  int scans = reinterpret_cast<j_decompress_ptr>(info)->input_scan_number;
  if (scans > kMaxScans) {
    ErrorJump* errors = ErrorsOf(info);
    std::snprintf(errors->message, sizeof errors->message, "more than %d scans (scan %d)", kMaxScans, scans);
    std::longjmp(errors->jump, 1);
  }
}

struct DecompressDestroyer {
  void operator()(jpeg_decompress_struct* info) const { jpeg_destroy_decompress(info); }
};

// --- Phases: each returns false when libjpeg stopped with an error (the text is in the ErrorJump). ---

bool CreateDecompressor(jpeg_decompress_struct* info, jpeg_progress_mgr* progress) {
  if (setjmp(ErrorsOf(reinterpret_cast<j_common_ptr>(info))->jump)) return false;
  jpeg_create_decompress(info);
  progress->progress_monitor = CheckScanCount;
  info->progress = progress;
  return true;
}

bool ReadHeader(jpeg_decompress_struct* info, const std::uint8_t* data, std::size_t size) {
  if (setjmp(ErrorsOf(reinterpret_cast<j_common_ptr>(info))->jump)) return false;
  jpeg_mem_src(info, data, static_cast<unsigned long>(size));
  jpeg_read_header(info, TRUE);
  return true;
}

// Where decoded rows go: straight into the picture when it is stored upright, else into `strip` (kRowBatch
// stored rows), from which `placement` puts them in their upright places.
struct RowTarget {
  std::uint8_t* pixels;             // the upright picture
  std::size_t pixelBytes;           // 1 (grey) or 3 (red, green, blue)
  std::uint8_t* cmykRow;            // output_width * 4 bytes that each CMYK row passes through; null otherwise
  std::uint8_t* strip;              // null when the rows go straight into pixels
  const UprightPlacement* placement;
};

// Reads `count` rows into consecutive rows of `rows` (output_width * pixelBytes bytes each), CMYK rows
// turned into red, green, blue. Runs inside DecompressRows's phase.
bool ReadRows(jpeg_decompress_struct* info, const RowTarget& target, std::uint8_t* rows, JDIMENSION count) {
  const std::size_t rowBytes = info->output_width * target.pixelBytes;
  for (JDIMENSION done = 0; done < count;) {
    JSAMPROW pointers[kRowBatch];
    JDIMENSION asked = target.cmykRow != nullptr ? 1 : count - done;
    for (JDIMENSION i = 0; i < asked; ++i) {
      pointers[i] = target.cmykRow != nullptr ? target.cmykRow : rows + (done + i) * rowBytes;
    }
    JDIMENSION read = jpeg_read_scanlines(info, pointers, asked);
    if (read == 0) {
      std::snprintf(ErrorsOf(reinterpret_cast<j_common_ptr>(info))->message, JMSG_LENGTH_MAX,
                    "libjpeg stopped at row %u", info->output_scanline);
      return false;
    }
    if (target.cmykRow != nullptr) {
      // Adobe CMYK is stored inverted (255 = no ink): red = (1 - C)(1 - K) = stored C x stored K.
      std::uint8_t* rgb = rows + done * rowBytes;
      for (JDIMENSION x = 0; x < info->output_width; ++x) {
        const std::uint8_t* ink = target.cmykRow + 4 * x;
        for (int i = 0; i < 3; ++i) rgb[3 * x + i] = static_cast<std::uint8_t>((ink[i] * ink[3] + 127) / 255);
      }
    }
    done += read;
  }
  return true;
}

// Starts decompressing (a progressive file's scans are all read here) and checks that the rows come as
// `components` samples of the frame's width.
bool StartDecompress(jpeg_decompress_struct* info, int components) {
  if (setjmp(ErrorsOf(reinterpret_cast<j_common_ptr>(info))->jump)) return false;
  jpeg_start_decompress(info);
  if (info->output_components != components || info->output_width != info->image_width ||
      info->output_height != info->image_height) {
    std::snprintf(ErrorsOf(reinterpret_cast<j_common_ptr>(info))->message, JMSG_LENGTH_MAX,
                  "libjpeg decodes %d components of %u pixels, not %d of %u", info->output_components,
                  info->output_width, components, info->image_width);
    return false;
  }
  return true;
}

// Decodes the rows up to stored row `end` into the target's upright picture.
bool DecompressRows(jpeg_decompress_struct* info, const RowTarget& target, JDIMENSION end) {
  if (setjmp(ErrorsOf(reinterpret_cast<j_common_ptr>(info))->jump)) return false;
  const std::size_t rowBytes = info->output_width * target.pixelBytes;
  while (info->output_scanline < end) {
    const JDIMENSION first = info->output_scanline;
    JDIMENSION count = end - first;
    if (count > kRowBatch) count = kRowBatch;
    std::uint8_t* rows = target.strip != nullptr ? target.strip : target.pixels + first * rowBytes;
    if (!ReadRows(info, target, rows, count)) return false;
    if (target.strip != nullptr) target.placement->Place(rows, first, count, target.pixels);
  }
  return true;
}

// Raises the failure that stopped libjpeg: out of memory as 7 (over the working memory limit saying so),
// anything else as 481 with libjpeg's text.
[[noreturn]] void RaiseLibjpegFailure(const jpeg_decompress_struct& info, const ErrorJump& errors) {
  if (errors.manager.msg_code == JERR_OUT_OF_MEMORY) Raise(kErrOutOfMemory);
  if (errors.manager.msg_code == JERR_NO_BACKING_STORE) {
    Raise(kErrOutOfMemory, "JPEG: decoding the picture needs more than the " +
                               std::to_string(info.mem->max_memory_to_use >> 20) + " MiB of working memory it may take");
  }
  RaiseInvalidPicture(kFormat, errors.message);
}

// The working memory libjpeg may take for the picture whose header it has read.
long WorkingMemoryFor(const jpeg_decompress_struct& info) {
  std::uint64_t samples = 0;
  for (int c = 0; c < info.num_components; ++c) {
    samples += std::uint64_t{info.comp_info[c].width_in_blocks} * info.comp_info[c].height_in_blocks * 64;
  }
  return static_cast<long>(samples * kBytesPerCoefficient + kWorkingMemorySlack);
}

// Raises when the entropy-coded data after the first scan's header is too short for the frame: each
// block of each component takes at least one bit, its DC coefficient's Huffman code. Arithmetic codes can
// take less than a bit; such files are left to the end-of-data check.
void CheckDataHoldsFrame(const jpeg_decompress_struct& info) {
  if (info.arith_code) return;
  std::uint64_t blocks = 0;
  for (int c = 0; c < info.num_components; ++c) {
    blocks += std::uint64_t{info.comp_info[c].width_in_blocks} * info.comp_info[c].height_in_blocks;
  }
  std::uint64_t bytes = info.src->bytes_in_buffer;
  if (bytes * 8 < blocks) {
    // The fault libjpeg would report once the data ran out, in its words.
    std::string prematureEnd = info.err->jpeg_message_table[JWRN_HIT_MARKER];
    RaiseInvalidPicture(kFormat, prematureEnd + ": " + std::to_string(bytes) + " bytes of image data cannot hold the " +
                                     std::to_string(info.image_width) + " x " + std::to_string(info.image_height) +
                                     " picture's " + std::to_string(blocks) + " blocks (at least " +
                                     std::to_string((blocks + 7) / 8) + " bytes)");
  }
}

// Chooses the colour space libjpeg decodes into for the file's own: grey levels (the picture's palette
// the 256 greys), red, green and blue, or CMYK, which `cmykRow` is sized to take a row of. Returns the
// bytes of one decoded pixel; raises 481 for a colour space it does not decode.
std::size_t ChooseOutput(jpeg_decompress_struct& info, Image& image, std::vector<std::uint8_t>& cmykRow) {
  switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
      info.out_color_space = JCS_GRAYSCALE;
      for (int level = 0; level < 256; ++level) {
        auto grey = static_cast<std::uint8_t>(level);
        image.palette.push_back(Rgb{grey, grey, grey});
      }
      return 1;
    case JCS_CMYK:
    case JCS_YCCK:
      info.out_color_space = JCS_CMYK;
      cmykRow.resize(static_cast<std::size_t>(info.image_width) * 4);
      return 3;
    case JCS_RGB:
    case JCS_YCbCr:
      info.out_color_space = JCS_RGB;
      return 3;
    default:
      RaiseInvalidPicture(kFormat, "unsupported colour space with " + std::to_string(info.num_components) +
                                       " components");
  }
}

// Decodes every row into `pixels`, pictureBytes in all. A picture stored upright has its memory reserved
// at once but taken as its rows are decoded, so that data that end early cost only what they gave; one
// stored turned needs all its places at once.
void DecodePixels(jpeg_decompress_struct& info, const ErrorJump& errors, RowTarget& target,
                  const UprightPlacement& placement, std::size_t pictureBytes, std::vector<std::uint8_t>& pixels) {
  const std::size_t rowBytes = std::size_t{info.output_width} * target.pixelBytes;
  pixels.reserve(pictureBytes);
  if (!placement.AsStored()) pixels.resize(pictureBytes);
  while (info.output_scanline < info.output_height) {
    std::size_t needed = (std::size_t{info.output_scanline} + kRowBatch) * rowBytes;
    if (pixels.size() < std::min(needed, pictureBytes)) pixels.resize(std::min(needed, pictureBytes));
    target.pixels = pixels.data();
    auto end = placement.AsStored() ? static_cast<JDIMENSION>(pixels.size() / rowBytes) : info.output_height;
    if (!DecompressRows(&info, target, end)) RaiseLibjpegFailure(info, errors);
  }
}

}  // namespace

Image DecodeJpeg(std::span<const std::uint8_t> file) {
  ErrorJump errors;
  InstallErrorJump(errors);
  jpeg_progress_mgr progress{};
  jpeg_decompress_struct info{};
  info.err = &errors.manager;
  std::unique_ptr<jpeg_decompress_struct, DecompressDestroyer> guard(&info);
  if (!CreateDecompressor(&info, &progress)) Raise(kErrOutOfMemory);
  if (file.size() < 2 || file[0] != 0xFF || file[1] != 0xD8) {
    RaiseInvalidPicture(kFormat, "not a JPEG file: it does not start with the start-of-image marker FF D8");
  }
  if (!ReadHeader(&info, file.data(), file.size())) RaiseLibjpegFailure(info, errors);

  CheckImageSize(info.image_width, info.image_height, kFormat);
  CheckDataHoldsFrame(info);
  info.mem->max_memory_to_use = WorkingMemoryFor(info);
  Image image;
  std::vector<std::uint8_t> cmykRow;
  const std::size_t pixelBytes = ChooseOutput(info, image, cmykRow);
  const UprightPlacement placement(JpegExifOrientation(file), info.image_width, info.image_height, pixelBytes);
  image.width = static_cast<std::int32_t>(placement.UprightWidth());
  image.height = static_cast<std::int32_t>(placement.UprightHeight());
  std::size_t pixelCount = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  std::vector<std::uint8_t> strip(placement.AsStored() ? 0 : std::size_t{kRowBatch} * info.image_width * pixelBytes);
  RowTarget target{nullptr, pixelBytes, cmykRow.empty() ? nullptr : cmykRow.data(),
                   strip.empty() ? nullptr : strip.data(), &placement};
  const int components = cmykRow.empty() ? static_cast<int>(pixelBytes) : 4;
  if (!StartDecompress(&info, components)) RaiseLibjpegFailure(info, errors);
  DecodePixels(info, errors, target, placement, pixelCount * pixelBytes, image.pixels);
  return image;
}

}  // namespace vitrello
