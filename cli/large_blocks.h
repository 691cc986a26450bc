// SPDX-License-Identifier: GPL-3.0-or-later
// The batch command's large blocks of memory (pictures, their indices and samples, encoded files): the
// program's operator new takes each of 1 MiB or more from a mapping of its own, and operator delete keeps
// it for a later block of about its size.
#pragma once

#include <cstdint>

namespace vitrello::batch {

// From now on, freed large blocks are kept, up to `bytes` of them in all, for later blocks of about
// their size: the next file's pictures then take memory that is mapped and paged in already, where the
// system would otherwise map, zero and unmap it for every file. 0 (the start) keeps none.
void KeepLargeBlocks(std::uint64_t bytes);

}  // namespace vitrello::batch
