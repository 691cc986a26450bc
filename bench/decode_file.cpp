// SPDX-License-Identifier: GPL-3.0-or-later
// bench_decode_file FILE: what the imaging component's open of FILE gives, and nothing more, so that the
// time and peak memory of a decode can be measured from outside. Prints "opened W x H" or the error's
// text; exits 0 when the file opened, 1 when it was refused.
#include <cstdio>
#include <string>

#include "base/runtime_error.h"
#include "imagefiles/imaging_component.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fputs("usage: bench_decode_file FILE\n", stderr);
    return 2;
  }
  try {
    vitrello::ImagingComponent component;
    component.ImageFile(argv[1]);
    std::printf("opened %d x %d\n", component.PixelWidth(), component.PixelHeight());
    return 0;
  } catch (...) {
    std::printf("%s\n", vitrello::CurrentError().Text().c_str());
    return 1;
  }
}
