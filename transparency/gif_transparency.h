// SPDX-License-Identifier: GPL-3.0-or-later
// The transparency patch of a saved GIF file and the switch that turns its transparency off again, both
// made in place on the file with positioned reads and writes; the switch also serves GIF 89a files of
// other programs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/byte_file.h"

namespace vitrello {

// The GIF layout a file saved through the imaging component has: a 256-entry global colour table at
// 13-780, so that the first block after it starts at 781.
inline constexpr std::uint64_t kGifSignatureOffset = 0;     // 6 bytes: "GIF87a" or "GIF89a"
inline constexpr std::uint64_t kScreenWidthOffset = 6;      // 2 bytes: logical screen width
inline constexpr std::uint64_t kScreenHeightOffset = 8;     // 2 bytes: logical screen height
inline constexpr std::uint64_t kScreenPackedOffset = 10;    // 1 byte: table flag, resolution, sort, size
inline constexpr std::uint64_t kBackgroundIndexOffset = 11; // 1 byte: background colour index
inline constexpr std::uint64_t kAspectRatioOffset = 12;     // 1 byte: pixel aspect ratio
inline constexpr std::uint64_t kFirstBlockOffset = 781;     // 0x2C image separator or 0x21 extension
inline constexpr std::uint64_t kBlockFlagsOffset = 784;     // packed fields of the block at 781
inline constexpr std::uint64_t kBlockTerminatorOffset = 788;  // the block terminator of the block at 781

inline constexpr std::int16_t kNoTranspIndex = 999;

// What the patch reads of the working state.
struct GifPatchInput {
  std::int16_t imageWidth = 0;            // written as the logical screen width
  std::int16_t imageHeight = 0;           // written as the logical screen height
  std::int16_t transpIndex = kNoTranspIndex;  // palette index; any value outside 0-255 (999) means none
  std::uint8_t sourceAspect = 0;          // pixel aspect byte of the last GIF opened
  bool backgroundChosen = false;          // Backgroundbox names an index: sets the transparent flag
};

// The 8-byte Graphic Control Extension the patch writes at 781.
struct TransparencyBlock {
  std::uint8_t introducer = 0x21;
  std::uint8_t label = 0xF9;
  std::uint8_t blockSize = 0x04;
  std::uint8_t packedFields = 0x00;       // 0x01: transparent colour flag, disposal 0, no user input
  std::uint16_t delayTime = 0;            // hundredths of a second, little-endian in the file
  std::uint8_t transparentIndex = 0;
  std::uint8_t terminator = 0x00;

  // The block as it lies in the file.
  std::array<std::uint8_t, 8> Bytes() const;
};

// The block for this state: flag 0x01 when a background is chosen, index transpIndex when it lies in
// 0-255, else 0.
TransparencyBlock MakeTransparencyBlock(const GifPatchInput& input);

// The screen descriptor's packed fields written for a source packed byte: at least 0x80 (global table),
// low three bits 7 (256 entries).
std::uint8_t PatchedPackedFields(std::uint8_t sourcePacked);

// Bytes 6-12 of a saved GIF as the patch writes them: the screen size, the packed fields (sourcePacked
// adjusted by PatchedPackedFields and written back), the background index (transpIndex, 0 outside 0-255)
// and the aspect byte.
using ScreenFields = std::array<std::uint8_t, kAspectRatioOffset + 1 - kScreenWidthOffset>;
ScreenFields PatchedScreenFields(const GifPatchInput& input, std::uint8_t& sourcePacked);

// Makes the saved GIF at path a GIF 89a file whose block at 781 marks input.transpIndex transparent:
// writes the screen descriptor fields at 6-12, then inserts the block before a 0x2C at 781 (moving the
// tail up by 8 and padding with 1-8 spaces after it) or overwrites an extension at 781, and writes
// "GIF89a"; any other byte at 781 leaves the rest of the file as it is. sourcePacked is adjusted and
// written back. Its memory does not grow with the file: the tail moves in steps of at most 1 MiB. Raises 53/70/75 when the file cannot be opened; 62, with nothing written, when it has no
// byte at 781; 61 for a full disk, found before any byte of the tail has moved; 57 for other failures.
void PatchSavedGif(const std::string& path, const GifPatchInput& input, std::uint8_t& sourcePacked);
// The same patch of a file already open for reading and writing, which stays open.
void PatchSavedGif(ByteFile& file, const GifPatchInput& input, std::uint8_t& sourcePacked);

// Writes into file, new and empty, the bytes PatchSavedGif makes of a file that holds `saved`, each
// written once: the block goes in its place as the file is written, so that nothing moves afterwards.
// sourcePacked is adjusted as PatchSavedGif does. Raises 62, with nothing written, when saved has no
// byte at 781; the file's errors otherwise.
void WritePatchedGif(ByteFile& file, std::span<const std::uint8_t> saved, const GifPatchInput& input,
                     std::uint8_t& sourcePacked);

// What Cancel Transparency finds in a file.
enum class GifTransparency {
  kNotGif89a,  // the file does not start with "GIF89a", or its blocks before the first image are broken
  kOff,        // no image has a transparent colour
  kOn,         // the Graphic Control Extension of an image (of the first, or of a frame after it) marks a
               // colour transparent
};

// A saved GIF opened for reading and writing, to switch its transparency off. Opening raises 53 for a
// missing file, 70 for a read-only one, 75 for other failures; the destructor closes without reporting.
class GifTransparencyFile {
 public:
  explicit GifTransparencyFile(const std::string& path);

  // The transparency of the images, found by reading only. Of the first image: in a file laid out as the
  // patch writes it (a 256-entry global colour table, and at 781 the block as the patch writes it: 21 F9
  // 04, flags 0 or 1, terminator 0 at 788) the flags byte at 784, on when exactly 0x01; in any other GIF
  // 89a the transparent colour flag (bit 0) of the Graphic Control Extension that applies to it, found by
  // walking the blocks from the end of the global colour table. Of the frames of an animation after it:
  // the flag of each one's control block, found by walking on to the trailer (a broken block ends the
  // walk there).
  GifTransparency FindTransparency();
  // Clears the transparent colour flags that FindTransparency last found on, keeping the other bits of
  // their bytes, the only bytes that change. Raises 5 when FindTransparency has found none on.
  void ClearTransparency();

  // True when the file holds a whole block header up to 784 and the byte at 781 is 0x21; false for a
  // shorter file, which is not read past its end.
  bool HasExtensionAt781();
  // True when the block's packed fields at 784 are exactly 0x01, as the patch writes them; any other
  // value, even with bit 0 set, is false. Raises 62 for a file without a byte at 784.
  bool HasTransparencyOn();
  // Writes 0x00 at 784, the only byte that changes. Raises 62 for a file without a byte at 784.
  void ClearTransparencyFlag();
  // Closes the file; raises 57 when the close fails.
  void Close();

 private:
  void CheckHoldsFlags();
  bool StartsWithGif89a();
  bool HasThePatchsLayout();

  ByteFile file_;
  std::vector<std::uint64_t> transparencyFlags_;  // the offsets of the flags bytes found on
};

}  // namespace vitrello
