// SPDX-License-Identifier: GPL-3.0-or-later
// One file of the batch command, on the window's engine: open it as File > Open Image does, press at a
// point as on the picture, make a two-colour background one colour as a background button does and
// press again, and save the transparent GIF or PNG as Save As does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/atomic_file.h"
#include "imagefiles/imaging_component.h"
#include "imagefiles/open_steps.h"
#include "imagefiles/transparent_save.h"
#include "palette/background_choice.h"
#include "picture/image.h"
#include "transparency/similar_colors.h"

namespace vitrello::batch {

struct Point {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

// Opens path with the component as the window does (OpenForPress), with the working files in memory;
// with keepEntryFree, as the window does while only the background around the pressed point is to
// become transparent (KeepOneEntryFree). Raises the component's error for a file it cannot load, and as
// the open for the rest.
OpenedPicture OpenPicture(ImagingComponent& component, const std::string& path, bool keepEntryFree = false);

// The press on pixel `at`: colour 0 there, colour 1 at the pixel to its right (on the last column the
// pixel to its left, NeighbourColor). Refuses a pixel outside the picture.
BackgroundPick PressAt(const OpenedPicture& opened, Point at);

struct ConvertChoices {
  Point at;
  std::optional<int> flatten;  // the background button for a two-colour background; none: refuse one
  SimilarColors similar;       // the tolerance, and whether only the connected background goes
  std::optional<Rgb> transparent;  // the background by its colour instead of the pixel at `at`
  PngEdges edges = PngEdges::kOneIndex;  // how a PNG or WebP output writes the background
  // The tolerance found from the picture (AutomaticChoices), and the connected choice too unless
  // similar.connected is set.
  bool automaticSimilar = false;
  // The background by the colour that covers most of the picture's border, instead of `transparent` or
  // the pixel at `at`.
  bool borderBackground = false;
  bool firstFrameOnly = false;  // an animation's first frame alone, as a still picture
};

// What a conversion that succeeded tells the report.
struct ConvertOutcome {
  // A note: an animation of which the output keeps the first frame alone, the nearest colour taken for
  // one the picture lacks, two colours merged to keep an entry free.
  std::optional<std::string> note;
  // What the command chose itself: the border's colour, the automatic tolerance and connected choice.
  std::optional<std::string> chosen;
};

// The lowest palette index of the colour nearest to `color` (Euclidean in RGB) among the colours the
// picture's pixels use. Raises 481 for a picture without a palette.
int NearestUsedIndex(const Image& picture, Rgb color);

// Opens input, chooses its background at choices.at (or by choices.transparent: the nearest colour the
// picture uses; or with choices.borderBackground the colour that covers most of its border) and writes
// the transparent GIF, PNG or WebP to outPath (a name ending in ".gif", ".png" or ".webp") as Save As
// does, with the Similar Colors choices (given or found from the picture) and, for a PNG or WebP,
// choices.edges, whole or not at all; an existing outPath is handled as `existing` says. Raises with a
// text saying why the file was not converted: with choices.borderBackground, when the border's colour
// (within the tolerance) covers less than half of the border. An animation's frames all go to a GIF (the
// first frame chosen from, each made transparent as it is), unless choices.firstFrameOnly keeps the first
// alone; the note then says so when an output keeps the first frame alone, and when an animated WebP
// gave its first frame alone (unless choices.firstFrameOnly asked for that).
ConvertOutcome ConvertToTransparentImage(ImagingComponent& component, const std::string& input,
                                         const ConvertChoices& choices, const std::string& outPath,
                                         ExistingTarget existing);

// What the detail panel shows after a press on the opened picture: palette index, packed colour,
// red, green and blue of colour 0 and colour 1, and whether the background is one colour.
std::string DetailPanelText(const BackgroundPick& pick);

// Switches the transparency of a GIF 89a file off as Options > Cancel Transparency does after OK: raises
// 481 "The image is not a version 89a or it is corrupt." for a file that is not one, the file error
// otherwise (a failing close included). A file without transparency stays as it is, and the text
// returned says so; nothing is returned when the transparency was switched off.
std::optional<std::string> CancelTransparency(const std::string& path);

}  // namespace vitrello::batch
