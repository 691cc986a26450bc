// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the imaging component's open of arbitrary bytes as a file, as the window and the batch
// open one: the header read and checked first, then as much of the file as its format needs, then the
// decoder. It must give an image or raise a run-time error.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/runtime_error.h"
#include "imagefiles/imaging_component.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int fd = ::memfd_create("open_fuzz", 0);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (fd < 0 || ::ftruncate(fd, 0) != 0) __builtin_trap();
  for (std::size_t done = 0; done < size;) {
    ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) __builtin_trap();
    done += static_cast<std::size_t>(n);
  }
  try {
    vitrello::ImagingComponent component;
    component.ImageFile(path);
  } catch (const vitrello::RuntimeError&) {
  }
  return 0;
}
