// SPDX-License-Identifier: GPL-3.0-or-later
// The variables that the main window's handlers share. One instance lives in the main window for the
// whole run; it starts zeroed and start-up gives it its first values. Label captions that also serve as
// shared state (Backgroundbox, Colorindex, Clrlong, RGB1, RGB2) and the file dialog's file name live in
// the controls themselves.
#pragma once

#include <QString>
#include <cstdint>

#include "imagefiles/animated_save.h"
#include "transparency/gif_transparency.h"
#include "transparency/similar_colors.h"
#include "palette/palette_table.h"

namespace vitrello {

struct WorkingState {
  vitrello::PaletteTable PaletteTable;
  QString AppFolder;                 // the executable's folder, ending in '/'
  std::int16_t PixelStepX = 0;       // twips of one screen pixel, horizontally
  std::int16_t TranspIndex = 0;      // the chosen palette index, kNoTranspIndex (999) for none
  QString WorkBmpPath;               // the working bitmap, TEMP.BMP in the working folder
  QString WorkGifPath;               // the working GIF, TEMP.GIF in the working folder
  QString AppTitle;
  QString AppDate;
  std::int32_t ClickX = 0;           // last press on the picture, twips from its top-left corner; 32 bits,
  std::int32_t ClickY = 0;           // since a picture of 32767 pixels spans far more than 32767 twips
  std::int16_t MultiColorFlag = 0;   // 1 while the chosen background shows two colours
  std::uint8_t SourcePacked = 0;     // packed fields of the last GIF opened's logical screen descriptor
  std::uint8_t SourceAspect = 0;     // its pixel aspect ratio byte
  std::int16_t ImageHeight = 0;      // pixel size of the image last loaded
  std::int16_t ImageWidth = 0;
  std::int16_t TipLeft = 0;          // left edge (twips) of the toolbar image the tooltip belongs to
  QString TipText;
  QString StartupFile;               // a command-line file waiting for the first activation
  std::int16_t ViewMaxWidth = 0;     // largest viewport size, twips
  std::int16_t ViewMaxHeight = 0;
  QString OpenFilter;
  QString OpenPattern;
  QString HelpFile;                  // AppFolder + the executable's name + ".hlp"
  vitrello::SimilarColors SimilarColors;  // Options > Similar Colors: tolerance and the connected choice
  bool AutomaticSimilarColors = false;    // its Automatic: both found from the picture for each press
  bool SmoothEdges = false;          // Options > Smooth Edges (PNG, WebP): their edges blend into any page
  vitrello::OpenedAnimation Animation;  // the frames of the file the shown picture comes from
};

}  // namespace vitrello
