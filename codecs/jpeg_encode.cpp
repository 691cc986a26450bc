// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG files written through libjpeg into memory, as baseline 4:4:4 at quality 90. As in the decoder,
// libjpeg's errors jump back to the phase that called it, which holds no object with a destructor.
#include "codecs/jpeg_codec.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/runtime_error.h"
#include "codecs/jpeg_errors.h"

namespace vitrello {
namespace {

using namespace jpeg;

// Checks an Image, then turns it into the bytes of a JPEG file. EncodeJpeg holds the resources and
// runs two phases, CreateCompressor and then CompressRows; each arms its own jump point and
// returns false when libjpeg fails. In between, libjpeg calls StartBuffer, GrowBuffer and
// FinishBuffer through the destination manager.
constexpr int kWriteQuality = 90;
constexpr JDIMENSION kLargestDimension = JPEG_MAX_DIMENSION;  // 65500, libjpeg's limit

struct CompressDestroyer {
  void operator()(jpeg_compress_struct* info) const { jpeg_destroy_compress(info); }
};

// The destination of an encoded file: a malloc'd buffer that doubles when full.
struct MemoryDestination {
  jpeg_destination_mgr manager;  // first, as for ErrorJump
  // Stays a raw pointer while libjpeg runs, since growing may move it; EncodeJpeg takes ownership
  // after the phases, failed or not.
  unsigned char* buffer = nullptr;
  std::size_t capacity = 0;
  std::size_t used = 0;
};

constexpr std::size_t kFirstBufferSize = 64 << 10;

MemoryDestination* DestinationOf(j_compress_ptr info) { return reinterpret_cast<MemoryDestination*>(info->dest); }

void StartBuffer(j_compress_ptr info) {
  MemoryDestination* destination = DestinationOf(info);
  destination->buffer = static_cast<unsigned char*>(std::malloc(kFirstBufferSize));
  // ERREXIT1 does not return: it jumps back to the phase, and EncodeJpeg tells this code from
  // other errors.
  if (destination->buffer == nullptr) ERREXIT1(info, JERR_OUT_OF_MEMORY, 1);
  destination->capacity = kFirstBufferSize;
  destination->manager.next_output_byte = destination->buffer;
  destination->manager.free_in_buffer = destination->capacity;
}

boolean GrowBuffer(j_compress_ptr info) {
  MemoryDestination* destination = DestinationOf(info);
  std::size_t full = destination->capacity;  // libjpeg calls this only when the buffer is full
  // The result is kept apart because a failed realloc leaves the old block allocated, and
  // destination->buffer must still lead to it.
  auto* grown = static_cast<unsigned char*>(std::realloc(destination->buffer, 2 * full));
  if (grown == nullptr) ERREXIT1(info, JERR_OUT_OF_MEMORY, 2);
  destination->buffer = grown;
  destination->capacity = 2 * full;
  // Writing resumes behind the old data: 65536 full bytes become 131072, with the next byte at
  // offset 65536 and 65536 free.
  destination->manager.next_output_byte = grown + full;
  destination->manager.free_in_buffer = full;
  // FALSE would make libjpeg suspend, and the row loop has no handling for that.
  return TRUE;
}

void FinishBuffer(j_compress_ptr info) {
  MemoryDestination* destination = DestinationOf(info);
  destination->used = destination->capacity - destination->manager.free_in_buffer;
}

bool CreateCompressor(jpeg_compress_struct* info, MemoryDestination* destination) {
  if (setjmp(ErrorsOf(reinterpret_cast<j_common_ptr>(info))->jump)) return false;
  jpeg_create_compress(info);
  destination->manager.init_destination = StartBuffer;
  destination->manager.empty_output_buffer = GrowBuffer;
  destination->manager.term_destination = FinishBuffer;
  // Set only after jpeg_create_compress, which clears the struct except for err and client_data.
  info->dest = &destination->manager;
  return true;
}

// Compresses the rows; `rgbRow` (width * 3 bytes) takes each row of a paletted image, expanded.
bool CompressRows(jpeg_compress_struct* info, const Image* image, std::uint8_t* rgbRow) {
  // Armed again because the jump point of CreateCompressor died when that function returned.
  if (setjmp(ErrorsOf(reinterpret_cast<j_common_ptr>(info))->jump)) return false;
  info->image_width = static_cast<JDIMENSION>(image->width);
  info->image_height = static_cast<JDIMENSION>(image->height);
  info->input_components = 3;
  info->in_color_space = JCS_RGB;
  // Needs in_color_space, and resets quality, coding and sampling, so the settings below must
  // follow it.
  jpeg_set_defaults(info);
  jpeg_set_quality(info, kWriteQuality, TRUE);
  // Huffman tables fitted to the image need a second pass, so libjpeg holds the coefficients of
  // the whole image until jpeg_finish_compress.
  info->optimize_coding = TRUE;
  info->comp_info[0].h_samp_factor = 1;  // 4:4:4: colour edges of drawings stay sharp
  info->comp_info[0].v_samp_factor = 1;
  jpeg_start_compress(info, TRUE);
  std::size_t width = static_cast<std::size_t>(image->width);
  while (info->next_scanline < info->image_height) {
    std::size_t y = info->next_scanline;
    JSAMPROW rows[1];
    if (image->IsPaletted()) {
      const std::uint8_t* indices = image->pixels.data() + y * width;
      for (std::size_t x = 0; x < width; ++x) {
        // An index beyond the palette, such as 20 with 16 entries, gives a default Rgb instead of
        // a read out of bounds.
        Rgb color = indices[x] < image->palette.size() ? image->palette[indices[x]] : Rgb{};
        rgbRow[3 * x] = color.red;
        rgbRow[3 * x + 1] = color.green;
        rgbRow[3 * x + 2] = color.blue;
      }
      rows[0] = rgbRow;
    } else {
      rows[0] = const_cast<std::uint8_t*>(image->pixels.data() + y * width * 3);
    }
    jpeg_write_scanlines(info, rows, 1);
  }
  // Writes the remaining data and calls FinishBuffer; before this, used is still 0.
  jpeg_finish_compress(info);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodeJpeg(const Image& image) {
  std::size_t channels = image.IsPaletted() ? 1 : 3;
  // A 10 x 4 image needs 40 bytes of pixels if paletted, 120 otherwise; CompressRows relies on
  // this when it indexes rows.
  if (image.width <= 0 || image.height <= 0 || static_cast<JDIMENSION>(image.width) > kLargestDimension ||
      static_cast<JDIMENSION>(image.height) > kLargestDimension || image.palette.size() > 256 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * channels) {
    Raise(kErrInvalidCall, "JPEG: cannot write a " + std::to_string(image.width) + " x " +
                               std::to_string(image.height) + " image of " + std::to_string(image.pixels.size()) +
                               " bytes (at most 65500 x 65500)");
  }
  // Allocated here because a longjmp out of CompressRows would skip a vector's destructor.
  std::vector<std::uint8_t> rgbRow(image.IsPaletted() ? static_cast<std::size_t>(image.width) * 3 : 0);
  ErrorJump errors;
  InstallErrorJump(errors);
  MemoryDestination destination;
  std::unique_ptr<unsigned char, decltype(&std::free)> buffer(nullptr, &std::free);
  jpeg_compress_struct info{};
  info.err = &errors.manager;
  // Also covers a failed creation: jpeg_destroy_compress does nothing while info.mem is null.
  std::unique_ptr<jpeg_compress_struct, CompressDestroyer> guard(&info);
  bool written = CreateCompressor(&info, &destination) && CompressRows(&info, &image, rgbRow.data());
  // Taken before the check below, so that the buffer is freed on failure too; it is null if
  // StartBuffer never ran.
  buffer.reset(destination.buffer);
  if (!written) {
    Raise(errors.manager.msg_code == JERR_OUT_OF_MEMORY ? kErrOutOfMemory : kErrInvalidCall,
          std::string("JPEG: ") + errors.message);
  }
  return std::vector<std::uint8_t>(buffer.get(), buffer.get() + destination.used);
}

}  // namespace vitrello
