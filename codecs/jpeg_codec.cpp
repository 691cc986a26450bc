// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG files through libjpeg: baseline, progressive, greyscale, CMYK and YCCK files read from memory
// (greyscale as 256 grey palette entries, the rest as true colour) and shown upright by their EXIF
// orientation, written as baseline 4:4:4 at quality 90.
//
// libjpeg reports errors by calling error_exit, which here jumps back with longjmp to the phase that
// called it. The phases (the functions that call setjmp) hold no object with a destructor and call
// nothing that throws, so that no C++ destructor or exception ever meets a libjpeg frame; the C++ side
// allocates before a phase and raises once it has returned.
//
// Rows are decoded straight into the image with libjpeg's default accurate integer DCT (JDCT_ISLOW),
// which in libjpeg-turbo is as fast as the inexact one. A picture whose EXIF orientation turns or mirrors it passes through a strip of kRowBatch rows that
// places them upright, so that no second copy of the whole picture is ever held.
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
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/input_file.h"
#include "base/runtime_error.h"
#include "codecs/exif_orientation.h"

namespace vitrello {
namespace {

constexpr std::string_view kFormat = "JPEG";

// A progressive file needs one pass over its coefficients per scan; ordinary encoders write about 10
// scans, so more than this is a file built to keep the decoder busy.
constexpr int kMaxScans = 500;

// libjpeg's own working memory, set for each picture once its header is read: the whole-image
// coefficient buffers of a progressive or multi-scan file take 2 bytes a sample, plus room for tables and
// row buffers. A file that would need more is refused as out of memory.
constexpr std::uint64_t kBytesPerCoefficient = 2;
constexpr std::uint64_t kWorkingMemorySlack = 16 << 20;

constexpr int kWriteQuality = 90;
constexpr JDIMENSION kLargestDimension = JPEG_MAX_DIMENSION;  // 65500, libjpeg's limit

// Rows decoded at a time: the most row pointers handed to jpeg_read_scanlines (which fills at most 4 a
// call), and the rows of the strip that a picture stored turned or mirrored passes through.
constexpr JDIMENSION kRowBatch = 16;

// The error manager: where error_exit jumps, and the text of the error that stopped the phase.
struct ErrorJump {
  jpeg_error_mgr manager;  // first, so that libjpeg's pointer to it is a pointer to the whole
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

ErrorJump* ErrorsOf(j_common_ptr info) { return reinterpret_cast<ErrorJump*>(info->err); }

[[noreturn]] void JumpWithLibjpegMessage(j_common_ptr info) {
  ErrorJump* errors = ErrorsOf(info);
  errors->manager.format_message(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Warnings that leave every pixel as the encoder wrote it.
bool LeavesPixelsAsWritten(int code) { return code == JWRN_EXTRANEOUS_DATA || code == JWRN_JFIF_MAJOR; }

// Warnings are counted, not printed; any other than those above stops decoding with its text.
void NoteMessage(j_common_ptr info, int level) {
  if (level >= 0) return;  // trace messages
  ++info->err->num_warnings;
  if (LeavesPixelsAsWritten(info->err->msg_code)) return;
  ErrorJump* errors = ErrorsOf(info);
  info->err->format_message(info, errors->message);
  if (info->err->msg_code == JWRN_JPEG_EOF) {
    std::snprintf(errors->message, sizeof errors->message, "the file ends before the image data does");
  }
  std::longjmp(errors->jump, 1);
}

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

void InstallErrorJump(ErrorJump& errors) {
  jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JumpWithLibjpegMessage;
  errors.manager.emit_message = NoteMessage;
  errors.message[0] = '\0';
}

struct DecompressDestroyer {
  void operator()(jpeg_decompress_struct* info) const { jpeg_destroy_decompress(info); }
};
struct CompressDestroyer {
  void operator()(jpeg_compress_struct* info) const { jpeg_destroy_compress(info); }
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

// The destination of an encoded file: a malloc'd buffer that doubles when full.
struct MemoryDestination {
  jpeg_destination_mgr manager;  // first, as for ErrorJump
  unsigned char* buffer = nullptr;
  std::size_t capacity = 0;
  std::size_t used = 0;
};

constexpr std::size_t kFirstBufferSize = 64 << 10;

MemoryDestination* DestinationOf(j_compress_ptr info) { return reinterpret_cast<MemoryDestination*>(info->dest); }

void StartBuffer(j_compress_ptr info) {
  MemoryDestination* destination = DestinationOf(info);
  destination->buffer = static_cast<unsigned char*>(std::malloc(kFirstBufferSize));
  if (destination->buffer == nullptr) ERREXIT1(info, JERR_OUT_OF_MEMORY, 1);
  destination->capacity = kFirstBufferSize;
  destination->manager.next_output_byte = destination->buffer;
  destination->manager.free_in_buffer = destination->capacity;
}

boolean GrowBuffer(j_compress_ptr info) {
  MemoryDestination* destination = DestinationOf(info);
  std::size_t full = destination->capacity;  // libjpeg calls this only when the buffer is full
  auto* grown = static_cast<unsigned char*>(std::realloc(destination->buffer, 2 * full));
  if (grown == nullptr) ERREXIT1(info, JERR_OUT_OF_MEMORY, 2);
  destination->buffer = grown;
  destination->capacity = 2 * full;
  destination->manager.next_output_byte = grown + full;
  destination->manager.free_in_buffer = full;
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
  info->dest = &destination->manager;
  return true;
}

// Compresses the rows; `rgbRow` (width * 3 bytes) takes each row of a paletted image, expanded.
bool CompressRows(jpeg_compress_struct* info, const Image* image, std::uint8_t* rgbRow) {
  if (setjmp(ErrorsOf(reinterpret_cast<j_common_ptr>(info))->jump)) return false;
  info->image_width = static_cast<JDIMENSION>(image->width);
  info->image_height = static_cast<JDIMENSION>(image->height);
  info->input_components = 3;
  info->in_color_space = JCS_RGB;
  jpeg_set_defaults(info);
  jpeg_set_quality(info, kWriteQuality, TRUE);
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
  jpeg_finish_compress(info);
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

}  // namespace

FileHeader JpegFileHeader(InputFile& file) {
  FileHeader found{{}, file.Length()};
  FileWalk walk(file, 2);  // after the start-of-image marker
  for (int byte = walk.Next(); byte >= 0; byte = walk.Next()) {
    if (byte != 0xFF) continue;  // entropy-coded data, or bytes between segments that libjpeg skips
    int marker = walk.Next();
    while (marker == 0xFF) marker = walk.Next();  // fill bytes
    bool standalone = marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
    if (marker < 0 || standalone) continue;  // a stuffed zero, a restart marker, or the end
    if (marker == 0xD9) {
      found.bytesNeeded = walk.Offset();  // the end-of-image marker: nothing after it is read
      return found;
    }
    int high = walk.Next();
    int low = walk.Next();
    if (low < 0) break;
    std::uint64_t length = static_cast<std::uint64_t>(high << 8 | low);
    bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame && length >= 7) {
      walk.Next();  // sample precision
      int h1 = walk.Next(), h0 = walk.Next(), w1 = walk.Next(), w0 = walk.Next();
      if (w0 < 0) break;
      found.size = {w1 << 8 | w0, h1 << 8 | h0};
      // A zero side (a height given later, in a DNL marker) is for the decoder to refuse.
      if (found.size.width > 0 && found.size.height > 0) {
        CheckImageSize(found.size.width, found.size.height, kFormat);
      }
      length -= 5;
    }
    if (length >= 2) walk.Skip(length - 2);
  }
  return found;
}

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
  std::size_t pixelBytes = 3;
  switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
      info.out_color_space = JCS_GRAYSCALE;
      pixelBytes = 1;
      for (int level = 0; level < 256; ++level) {
        auto grey = static_cast<std::uint8_t>(level);
        image.palette.push_back(Rgb{grey, grey, grey});
      }
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      info.out_color_space = JCS_CMYK;
      cmykRow.resize(static_cast<std::size_t>(info.image_width) * 4);
      break;
    case JCS_RGB:
    case JCS_YCbCr:
      info.out_color_space = JCS_RGB;
      break;
    default:
      RaiseInvalidPicture(kFormat, "unsupported colour space with " + std::to_string(info.num_components) +
                                       " components");
  }
  const UprightPlacement placement(JpegExifOrientation(file), info.image_width, info.image_height, pixelBytes);
  image.width = static_cast<std::int32_t>(placement.UprightWidth());
  image.height = static_cast<std::int32_t>(placement.UprightHeight());
  std::size_t pixelCount = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  std::vector<std::uint8_t> strip(placement.AsStored() ? 0 : std::size_t{kRowBatch} * info.image_width * pixelBytes);
  RowTarget target{nullptr, pixelBytes, cmykRow.empty() ? nullptr : cmykRow.data(),
                   strip.empty() ? nullptr : strip.data(), &placement};
  const int components = cmykRow.empty() ? static_cast<int>(pixelBytes) : 4;
  if (!StartDecompress(&info, components)) RaiseLibjpegFailure(info, errors);
  // A picture stored upright has its memory reserved at once but taken as its rows are decoded, so that
  // data that end early cost only what they gave; one stored turned needs all its places at once.
  const std::size_t rowBytes = std::size_t{info.output_width} * pixelBytes;
  const std::size_t pictureBytes = pixelCount * pixelBytes;
  image.pixels.reserve(pictureBytes);
  if (!placement.AsStored()) image.pixels.resize(pictureBytes);
  while (info.output_scanline < info.output_height) {
    std::size_t needed = (std::size_t{info.output_scanline} + kRowBatch) * rowBytes;
    if (image.pixels.size() < std::min(needed, pictureBytes)) image.pixels.resize(std::min(needed, pictureBytes));
    target.pixels = image.pixels.data();
    auto end = placement.AsStored() ? static_cast<JDIMENSION>(image.pixels.size() / rowBytes) : info.output_height;
    if (!DecompressRows(&info, target, end)) RaiseLibjpegFailure(info, errors);
  }
  return image;
}

std::vector<std::uint8_t> EncodeJpeg(const Image& image) {
  std::size_t channels = image.IsPaletted() ? 1 : 3;
  if (image.width <= 0 || image.height <= 0 || static_cast<JDIMENSION>(image.width) > kLargestDimension ||
      static_cast<JDIMENSION>(image.height) > kLargestDimension || image.palette.size() > 256 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * channels) {
    Raise(kErrInvalidCall, "JPEG: cannot write a " + std::to_string(image.width) + " x " +
                               std::to_string(image.height) + " image of " + std::to_string(image.pixels.size()) +
                               " bytes (at most 65500 x 65500)");
  }
  std::vector<std::uint8_t> rgbRow(image.IsPaletted() ? static_cast<std::size_t>(image.width) * 3 : 0);
  ErrorJump errors;
  InstallErrorJump(errors);
  MemoryDestination destination;
  std::unique_ptr<unsigned char, decltype(&std::free)> buffer(nullptr, &std::free);
  jpeg_compress_struct info{};
  info.err = &errors.manager;
  std::unique_ptr<jpeg_compress_struct, CompressDestroyer> guard(&info);
  bool written = CreateCompressor(&info, &destination) && CompressRows(&info, &image, rgbRow.data());
  buffer.reset(destination.buffer);
  if (!written) {
    Raise(errors.manager.msg_code == JERR_OUT_OF_MEMORY ? kErrOutOfMemory : kErrInvalidCall,
          std::string("JPEG: ") + errors.message);
  }
  return std::vector<std::uint8_t>(buffer.get(), buffer.get() + destination.used);
}

}  // namespace vitrello
