// SPDX-License-Identifier: GPL-3.0-or-later
// libtiff's file access on memory, and its messages.
#include "codecs/tiff_memory.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>

#include "base/runtime_error.h"

namespace vitrello {
namespace {

// The largest single buffer libtiff may allocate.
constexpr tmsize_t kLargestLibtiffBuffer = tmsize_t{768} << 20;

MemoryFile& FileOf(thandle_t handle) { return *static_cast<MemoryFile*>(handle); }

tmsize_t ReadMemory(thandle_t handle, void* into, tmsize_t size) {
  MemoryFile& file = FileOf(handle);
  std::span<const std::uint8_t> bytes = file.output ? std::span<const std::uint8_t>(*file.output) : file.input;
  if (size <= 0 || file.at >= bytes.size()) return 0;
  std::size_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), bytes.size() - file.at);
  std::memcpy(into, bytes.data() + file.at, count);
  file.at += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t WriteMemory(thandle_t handle, void* from, tmsize_t size) {
  MemoryFile& file = FileOf(handle);
  if (file.output == nullptr || size < 0) return -1;
  try {
    std::size_t end = static_cast<std::size_t>(file.at) + static_cast<std::size_t>(size);
    if (end > file.output->size()) file.output->resize(end);
  } catch (const std::exception&) {  // no exception may cross libtiff
    file.outOfMemory = true;
    return -1;
  }
  if (size > 0) std::memcpy(file.output->data() + file.at, from, static_cast<std::size_t>(size));
  file.at += static_cast<std::uint64_t>(size);
  return size;
}

toff_t SeekMemory(thandle_t handle, toff_t offset, int whence) {
  MemoryFile& file = FileOf(handle);
  std::uint64_t base = whence == SEEK_CUR ? file.at : whence == SEEK_END ? file.Size() : 0;
  // Offsets are unsigned; a "negative" one from SEEK_CUR or SEEK_END wraps around, as libtiff intends.
  std::uint64_t target = base + offset;
  if (whence != SEEK_SET && static_cast<std::int64_t>(offset) < 0 && target > base) return static_cast<toff_t>(-1);
  file.at = target;
  return target;
}

int CloseMemory(thandle_t) { return 0; }
toff_t SizeOfMemory(thandle_t handle) { return FileOf(handle).Size(); }
// Reading maps the input itself; libtiff only reads a mapped file (its own maps are read-only). Without a
// map, libtiff 4.5 refuses uncompressed tiles in its RGBA reader.
int MapInput(thandle_t handle, void** base, toff_t* size) {
  MemoryFile& file = FileOf(handle);
  if (file.output != nullptr || file.input.empty()) return 0;
  *base = const_cast<std::uint8_t*>(file.input.data());
  *size = file.input.size();
  return 1;
}
void UnmapInput(thandle_t, void*, toff_t) {}

// The name libtiff knows the file by; its messages that repeat it drop it again.
constexpr const char* kClientName = "memory";

// The name a libtiff module stands for in a message: a codec's decoder names its compression ("LZW
// data", "Deflate data"); other modules are libtiff's own functions and are left out.
std::string ModuleText(std::string_view module) {
  for (std::string_view ending : {"PreDecode", "SetupDecode", "Decode"}) {
    if (module.size() > ending.size() && module.ends_with(ending)) {
      std::string_view codec = module.substr(0, module.size() - ending.size());
      return std::string(codec == "ZIP" ? "Deflate" : codec) + " data: ";
    }
  }
  return {};
}

}  // namespace

std::string OneLine(std::string text) {
  std::string prefix = std::string(kClientName) + ": ";
  if (text.starts_with(prefix)) text.erase(0, prefix.size());
  std::string line;
  for (char c : text) {
    if (c != '\n' && c != '\r') {
      line += c;
    } else if (!line.empty() && line.back() != ' ') {
      line += std::string_view(".:;,").find(line.back()) != std::string_view::npos ? " " : ". ";
    }
  }
  return line;
}

namespace {

int CaptureError(TIFF*, void* userData, const char* module, const char* format, va_list arguments) {
  auto* errors = static_cast<ErrorCapture*>(userData);
  if (errors->first.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    try {
      errors->first = ModuleText(module ? module : "") + OneLine(text);
    } catch (const std::exception&) {
    }
  }
  return 1;  // handled: libtiff's global handler stays silent
}

int DropWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct OptionsFreer {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

}  // namespace

TiffHandle OpenMemory(MemoryFile& file, const char* mode, ErrorCapture& errors) {
  std::unique_ptr<TIFFOpenOptions, OptionsFreer> options(TIFFOpenOptionsAlloc());
  if (!options) Raise(kErrOutOfMemory);
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), CaptureError, &errors);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), DropWarning, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kLargestLibtiffBuffer);
  return TiffHandle(TIFFClientOpenExt(kClientName, mode, &file, ReadMemory, WriteMemory, SeekMemory, CloseMemory,
                                      SizeOfMemory, MapInput, UnmapInput, options.get()));
}

}  // namespace vitrello
