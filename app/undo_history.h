// SPDX-License-Identifier: GPL-3.0-or-later
// What the window's commands change, as one value (WindowSnapshot), and the history of those values that
// Edit > Undo and Redo step through (UndoHistory).
#pragma once

#include <QColor>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "palette/palette_table.h"
#include "palette/working_bitmap.h"

namespace vitrello {

// The window as a press, a background button, Save As or a cancelled open leave it: the working
// bitmap's colour table and the palette table read from it, whether the picture is shown, the
// Background frame and the detail panel's captions, the working state they set, Save As's enabling,
// the window caption and the instruction line. The working bitmap's pixels are not in it: between two
// opens nothing changes them.
struct WindowSnapshot {
  std::optional<ColorTableBytes> colorTable;  // none before the first open
  vitrello::PaletteTable paletteTable;
  bool pictureShown = false;   // Picture1 holds the working bitmap
  bool picture1Visible = false;
  QString caption;
  QString instructions;
  bool frameShown = false;
  bool label1Shown = false;
  double label1Top = 0;
  QString label1Caption;
  bool label2Shown = false;
  QString backgroundbox;
  std::array<bool, 2> swatchShown{};
  std::array<QColor, 2> swatchColor{};
  std::array<bool, 4> buttonShown{};
  std::array<QString, 2> colorindex;
  std::array<QString, 2> clrlong;
  std::array<QString, 3> rgb1;
  std::array<QString, 3> rgb2;
  std::int16_t transpIndex = 0;
  std::int16_t multiColorFlag = 0;
  std::int32_t clickX = 0;
  std::int32_t clickY = 0;
  bool saveAsEnabled = false;

  bool operator==(const WindowSnapshot&) const = default;
};

// The states before the commands that changed the window, newest last, and the states that Undo left,
// for Redo. Holds at most `limit` steps back; the oldest go first.
class UndoHistory {
 public:
  static constexpr std::size_t kDefaultLimit = 100;
  explicit UndoHistory(std::size_t limit = kDefaultLimit) : limit_(limit) {}

  // Where the next step recorded goes, taken when a command starts: a command run inside another (Save
  // As from the press's question) records its own step after the outer one's, at the place the outer
  // one took.
  std::size_t Mark() const { return dropped_ + undo_.size(); }
  // Records the state before a command that changed the window, at `mark`; Redo's steps go.
  void Record(WindowSnapshot before, std::size_t mark);
  // The state to bring back for Undo, with `current` kept for Redo; none when there is nothing to undo.
  std::optional<WindowSnapshot> Undo(WindowSnapshot current);
  // The state to bring back for Redo, with `current` kept for Undo; none when there is nothing to redo.
  std::optional<WindowSnapshot> Redo(WindowSnapshot current);
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  std::size_t UndoSteps() const { return undo_.size(); }
  // Forgets every step: a new picture has no history.
  void Clear();

 private:
  void KeepWithinLimit();

  std::size_t limit_;
  std::size_t dropped_ = 0;  // steps that went over the limit, so that a mark taken before still holds
  std::deque<WindowSnapshot> undo_;
  std::deque<WindowSnapshot> redo_;
};

}  // namespace vitrello
