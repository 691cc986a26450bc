// SPDX-License-Identifier: GPL-3.0-or-later
// What refusing a hostile file costs: the batch command's open of it, its one report line and its peak
// memory, against the most a refusal may take.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vitrello::testing {

// The most memory the refusal of a file may take, however large the picture it declares.
inline constexpr long kLargestRefusalKib = 64 << 10;

// A file that declares more picture than it holds, and part of the message that refuses it.
struct HostileFile {
  const char* name;
  std::vector<std::uint8_t> bytes;
  const char* text;
};

// Writes each file to a folder of its own and opens it with vitrello-batch --info; expects the one line
// that refuses it, with its text, and a peak memory below kLargestRefusalKib.
void ExpectRefusedCheaplyByTheBatch(const std::vector<HostileFile>& files, const std::string& fileName);

}  // namespace vitrello::testing
