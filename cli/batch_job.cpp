// SPDX-License-Identifier: GPL-3.0-or-later
// One file of the batch command: open, press, flatten and press again, save; the detail panel's text;
// cancelling the transparency of a saved GIF.
#include "cli/batch_job.h"

#include <array>
#include <utility>
#include <vector>

#include "base/conversions.h"
#include "base/runtime_error.h"
#include "cli/batch_runner.h"
#include "cli/color_names.h"
#include "reduction/picture_colors.h"
#include "transparency/automatic_choice.h"
#include "transparency/gif_transparency.h"

namespace vitrello::batch {

namespace {

const char* const kButtonNames[] = {"white", "neighbour", "grey", "black"};

std::string PointText(Point at) { return Decimal(at.x) + "," + Decimal(at.y); }

std::string ColorRow(int row, std::int32_t color, std::optional<int> index, const std::string& whyEmpty) {
  std::string text = "colour " + Decimal(row) + ": ";
  if (!index) return text + "empty (" + whyEmpty + ")";
  SplitColor rgb = SplitPackedColor(color);
  return text + "index " + Decimal(*index) + ", packed colour " + Decimal(color) + ", red " + Decimal(rgb.red) +
         ", green " + Decimal(rgb.green) + ", blue " + Decimal(rgb.blue);
}

// Why colour 1 of a press that found two colours has no palette entry (colour 1 lies inside the picture:
// PressAt refuses a pixel outside it, and takes the pixel to the left on the last column).
std::string WhyNoColor1() { return "its colour has no palette entry"; }

// Refuses a press that found two colours; `remedy` follows the reason.
[[noreturn]] void RaiseTwoColours(const BackgroundPick& pick, const std::string& remedy) {
  std::string reason = "the background has two colours" + remedy;
  if (!pick.index1) reason += " (colour 1: " + WhyNoColor1() + ")";
  throw Refusal(reason);
}

// The index a press that found one colour chooses.
std::int16_t ChosenIndex(const BackgroundPick& pick, Point at) {
  if (!pick.index0) {
    throw Refusal("colour 0 at " + PointText(at) + " has no palette entry; choose a different pixel");
  }
  return static_cast<std::int16_t>(*pick.index0);
}

// The working bitmap's colour table rewritten by a background button, and the table read back from it.
void Flatten(OpenedPicture& opened, int button, const BackgroundPick& pick) {
  if (button == kNeighbourButton && pick.index0 && !pick.index1) {
    throw Refusal("there is no neighbour colour to take (colour 1: " + WhyNoColor1() + ")");
  }
  ApplyBackgroundButton(opened.table, button, pick);
  StorePaletteTable(opened.table, opened.shown);
  LoadPaletteTable(opened.table, opened.shown);
}

// The note on two colours merged so that the pixels of the transparent colour outside the background
// keep an entry of their own.
std::string MergedNote(const MergedColors& merged, const char* when) {
  return std::string("its two nearest colours were merged ") + when + " (index " + Decimal(merged.freed) +
         " now shows the colour of index " + Decimal(merged.kept) + ") to keep a palette entry free for --connected";
}

// The texts joined by "; ", none for no text.
std::optional<std::string> Joined(const std::vector<std::string>& texts) {
  if (texts.empty()) return std::nullopt;
  std::string joined = texts.front();
  for (std::size_t i = 1; i < texts.size(); ++i) joined += "; " + texts[i];
  return joined;
}

// A percentage as the report shows it, in tenths rounded down: "15.6 %".
std::string PercentText(double percent) {
  const auto tenths = static_cast<std::int64_t>(percent * 10 + 1e-9);
  return Decimal(tenths / 10) + "." + Decimal(tenths % 10) + " %";
}

// --transparent auto: the colour that covers most of the border, within the tolerance (the automatic one
// with --fuzz auto); refused when that covers less than half of the border.
Rgb BorderBackground(const Image& shown, const ConvertChoices& choices, std::vector<std::string>& chosen) {
  const BorderColor border = MostCommonBorderColor(shown);
  const double tolerance =
      choices.automaticSimilar ? AutomaticTolerance(shown, border.color) : choices.similar.tolerancePercent;
  const std::uint64_t covered = BorderPixelsWithin(shown, border.color, tolerance);
  const std::string share = PercentText(100.0 * static_cast<double>(covered) / static_cast<double>(border.border));
  if (2 * covered < border.border) {
    throw Refusal("--transparent auto: no colour covers half of the picture's border (the most common, " +
                  ColorText(border.color) + ", covers " + share + "); name the background with --transparent "
                  "COLOUR or --at X,Y");
  }
  chosen.push_back("background " + ColorText(border.color) + ", " + share + " of the border");
  return border.color;
}

// --fuzz auto: the choices found from the picture for the background at the pressed pixel, or of the
// transparent index's colour; only the connected background when --connected is given.
SimilarColors AutomaticSimilar(const Image& shown, const SimilarBackground& similar, std::int16_t transpIndex,
                               bool connectedGiven) {
  SimilarColors choices =
      similar.pressed ? AutomaticChoices(shown, *similar.pressed)
                      : AutomaticChoicesOfColor(shown, shown.palette[static_cast<std::size_t>(transpIndex)]);
  choices.connected = choices.connected || connectedGiven;
  return choices;
}

// The note on an animation of which the output keeps the first frame alone, unless asked to.
std::optional<std::string> FramesNote(const std::string& outPath, const OpenedAnimation& opened) {
  const std::int32_t frames = opened.animation.frameCount;
  if (frames <= 1 || SavesEveryFrame(outPath, opened)) return std::nullopt;
  std::string note = "only the first of its " + Decimal(frames) + " frames is written";
  if (IsGifPath(outPath)) return note + ": they are too many to keep together";
  if (IsPngPath(outPath)) return note + ": this system's libpng writes no animated PNG (APNG)";
  if (IsWebpPath(outPath)) return note + ": a WebP output is a still picture";
  return note + ": the format holds one picture";
}

}  // namespace

OpenedPicture OpenPicture(ImagingComponent& component, const std::string& path, bool keepEntryFree) {
  component.IoMode(1);
  component.ImageFile(path);
  MemoryWorkspace workspace;
  OpenForPress(component, path, workspace, keepEntryFree);
  return std::move(workspace.Opened());
}

BackgroundPick PressAt(const OpenedPicture& opened, Point at) {
  const Image& shown = opened.shown;
  if (at.x < 0 || at.y < 0 || at.x >= shown.width || at.y >= shown.height) {
    throw Refusal("pixel " + PointText(at) + " lies outside the " + Decimal(shown.width) + " x " +
                  Decimal(shown.height) + " picture");
  }
  const std::int32_t color0 = PackedColorAt(shown, at.x, at.y);
  return PickBackground(opened.table, color0,
                        NeighbourColor(color0, PackedColorAt(shown, at.x + 1, at.y), PackedColorAt(shown, at.x - 1, at.y)));
}

int NearestUsedIndex(const Image& picture, Rgb color) {
  if (!picture.IsPaletted()) Raise(kErrInvalidPicture, "the picture has no palette");
  std::array<bool, 256> used{};
  for (std::uint8_t index : picture.pixels) used[index] = true;
  std::optional<std::size_t> nearest;
  std::int64_t nearestDistance = 0;
  for (std::size_t e = 0; e < picture.palette.size(); ++e) {
    if (!used[e]) continue;
    const std::int64_t distance = SquaredDistance(picture.palette[e], color);
    if (!nearest || distance < nearestDistance) {
      nearest = e;
      nearestDistance = distance;
    }
  }
  if (!nearest) Raise(kErrInvalidPicture, "the picture has no pixels");
  // The hand-over gives every pixel of that colour its lowest index, used or not.
  for (std::size_t e = 0; e < *nearest; ++e) {
    if (picture.palette[e] == picture.palette[*nearest]) return static_cast<int>(e);
  }
  return static_cast<int>(*nearest);
}

ConvertOutcome ConvertToTransparentImage(ImagingComponent& component, const std::string& input,
                                         const ConvertChoices& choices, const std::string& outPath,
                                         ExistingTarget existing) {
  OpenedPicture opened = OpenPicture(component, input, choices.similar.connected);
  if (choices.firstFrameOnly) opened.animation = {};
  std::vector<std::string> notes;
  std::vector<std::string> chosen;
  if (std::optional<std::int32_t> frames = component.FirstFrameOnly(); frames && !choices.firstFrameOnly) {
    notes.push_back("an animated WebP of " + Decimal(*frames) + " frames; only its first frame is converted");
  }
  if (opened.merged) notes.push_back(MergedNote(*opened.merged, "at the open"));
  SimilarBackground similar{choices.similar, std::nullopt};
  std::int16_t transpIndex = 0;
  if (choices.borderBackground) {
    const Rgb border = BorderBackground(opened.shown, choices, chosen);
    transpIndex = static_cast<std::int16_t>(NearestUsedIndex(opened.shown, border));
  } else if (choices.transparent) {
    transpIndex = static_cast<std::int16_t>(NearestUsedIndex(opened.shown, *choices.transparent));
    const Rgb taken = opened.shown.palette[static_cast<std::size_t>(transpIndex)];
    if (!(taken == *choices.transparent)) {
      notes.push_back("the picture has no " + ColorText(*choices.transparent) + "; the nearest colour it uses, " +
                      ColorText(taken) + " (index " + Decimal(transpIndex) + "), is transparent");
    }
  } else {
    BackgroundPick pick = PressAt(opened, choices.at);
    if (IsTwoColorBackground(pick.color0, pick.color1)) {
      if (!choices.flatten) RaiseTwoColours(pick, "; use --flatten");
      Flatten(opened, *choices.flatten, pick);
      pick = PressAt(opened, choices.at);
      if (IsTwoColorBackground(pick.color0, pick.color1)) {
        RaiseTwoColours(pick, std::string(" after --flatten ") + kButtonNames[*choices.flatten]);
      }
    }
    transpIndex = ChosenIndex(pick, choices.at);
    similar.pressed = PixelPoint{choices.at.x, choices.at.y};
  }
  if (choices.automaticSimilar) {
    similar.choices = AutomaticSimilar(opened.shown, similar, transpIndex, choices.similar.connected);
    chosen.push_back("tolerance " + PercentText(similar.choices.tolerancePercent) + ", " +
                     (similar.choices.connected ? "only the connected background" : "the whole picture"));
  }

  component.ImagePicture(WithLowestIndices(std::move(opened.shown)));
  FinishForSave(component);
  const GifPatchInput patch{opened.width, opened.height, transpIndex, opened.source.aspect, true};
  std::uint8_t sourcePacked = opened.source.packed;
  std::optional<MergedColors> merged =
      SaveWithTransparency(component, outPath, patch, sourcePacked, existing, similar, choices.edges, opened.animation);
  if (merged) notes.push_back(MergedNote(*merged, "at the save"));
  if (std::optional<std::string> frames = FramesNote(outPath, opened.animation)) notes.push_back(*frames);
  return ConvertOutcome{Joined(notes), Joined(chosen)};
}

std::string DetailPanelText(const BackgroundPick& pick) {
  bool two = IsTwoColorBackground(pick.color0, pick.color1);
  std::string text = ColorRow(0, pick.color0, pick.index0, "its colour has no palette entry") + "\n";
  text += ColorRow(1, pick.color1, pick.index1, two ? WhyNoColor1() : "the same colour as colour 0") + "\n";
  if (two) return text + "background: two colours; use --flatten\n";
  if (!pick.index0) return text + "background: one colour without a palette entry\n";
  return text + "background: one colour, index " + Decimal(*pick.index0) + "\n";
}

std::optional<std::string> CancelTransparency(const std::string& path) {
  GifTransparencyFile file(path);
  GifTransparency found = file.FindTransparency();
  if (found == GifTransparency::kNotGif89a) {
    throw Refusal("The image is not a version 89a or it is corrupt.");
  }
  if (found == GifTransparency::kOn) file.ClearTransparency();
  file.Close();
  if (found == GifTransparency::kOff) return "has no transparency to cancel; left as it is";
  return std::nullopt;
}

}  // namespace vitrello::batch
