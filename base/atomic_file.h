// SPDX-License-Identifier: GPL-3.0-or-later
// A file written whole or not at all: its contents go into a hidden temporary file beside it, which
// takes the file's name only once complete.
#pragma once

#include <functional>
#include <string>

#include "base/byte_file.h"

namespace vitrello {

// What a write does with a file that exists already where it writes.
enum class ExistingTarget {
  kReplace,  // replaces it, keeping its permission bits; a symbolic link is written through
  kKeep,     // refuses with 58 "File already exists" and leaves it as it is
};

// Writes the file at target. `fill` writes the contents into a new, empty temporary file in the same
// folder (the temporary file's errors name target), which is then made durable and renamed over target;
// a new file gets the permission bits the process gives new files. Before anything is written, raises 58
// for an existing target under kKeep, 75 for a folder, 70 for a file the user may not write. On any
// failure the temporary file goes and target stays as it was; the error names target, never the
// temporary file.
void WriteFileAtomically(const std::string& target, const std::function<void(ByteFile&)>& fill,
                         ExistingTarget existing = ExistingTarget::kReplace);

}  // namespace vitrello
