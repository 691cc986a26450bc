// SPDX-License-Identifier: GPL-3.0-or-later
// The save of an animation as a GIF: the first frame as the save of a still picture writes it, and every
// later frame brought to the whole screen, with the background buttons' changes and the chosen
// background made transparent in it as in the first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "picture/image.h"
#include "transparency/gif_transparency.h"
#include "transparency/similar_colors.h"

namespace vitrello {

// What an open keeps of a file's frames for the save.
struct OpenedAnimation {
  // The file's frames as the component loaded them; frameCount 1 for a still picture.
  Animation animation;
  // The first frame's palette as the open left it, before any background button: the save finds in it
  // what the buttons changed since, and changes the later frames' colours alike.
  std::vector<Rgb> firstColors;
  // The size of the picture the open showed: a save of a picture of another size writes it alone.
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// How the first frame was saved, which every later frame follows.
struct FirstFrameSaved {
  const Image& picture;            // the first frame as written: a 256-entry palette
  std::vector<Rgb> handedColors;   // its palette as handed over, before the background was written into it
  std::int16_t transpIndex = kNoTranspIndex;  // the transparent index; none outside 0-255
  SimilarColors choices;           // the Similar Colors choices the first frame was saved with
  bool pressed = false;            // the background was pressed at a pixel, not given by its colour
  PixelMask mask;                  // the first frame's transparent pixels, for choices other than exact ones
};

// Writes path, whole or not at all (an existing file handled as `existing` says), as a GIF 89a animation:
// the screen descriptor as the patch writes it (sourcePacked adjusted once the file is complete), the
// first frame's palette as the global table, the loop count of the file, and each frame with its delay
// and disposal "restore to background", transparent at the transparent index when one is chosen. The first
// frame is first.picture whole. Each later frame is the screen as the file's frames leave it (where they
// leave it clear, the colour the first frame shows for its own clear pixels), its colours changed as the
// first frame's palette was since the open, and transparent where its pixels are the background: of the
// background colour, or within the choices' tolerance of it, or with `connected` reached from where the
// first frame's background still lies (pressed) or from the screen's edge; written as the rectangle that
// holds its other pixels, on the global table when that holds their colours, else with a table of its
// own (reduced to 255 colours and the transparent entry when they are more). Raises as
// WriteFileAtomically, 7 when memory runs out.
void WriteAnimatedGif(const std::string& path, const FirstFrameSaved& first, const OpenedAnimation& opened,
                      const GifPatchInput& input, std::uint8_t& sourcePacked, ExistingTarget existing);

}  // namespace vitrello
