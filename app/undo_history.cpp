// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/undo_history.h"

#include <algorithm>
#include <utility>

namespace vitrello {

// Keeps two stacks with the newest state at the back: Undo and Redo each pop one and push the
// current state onto the other. Marks count dropped steps too, so they outlast trimming.
void UndoHistory::Record(WindowSnapshot before, std::size_t mark) {
  // With 3 dropped and 100 held, mark 50 becomes position 47, and mark 2 is clamped to the front.
  const std::size_t at = std::clamp(mark, dropped_, dropped_ + undo_.size()) - dropped_;
  undo_.insert(undo_.begin() + static_cast<std::ptrdiff_t>(at), std::move(before));
  redo_.clear();
  KeepWithinLimit();
}

std::optional<WindowSnapshot> UndoHistory::Undo(WindowSnapshot current) {
  if (undo_.empty()) return std::nullopt;
  WindowSnapshot back = std::move(undo_.back());
  undo_.pop_back();
  redo_.push_back(std::move(current));
  return back;
}

std::optional<WindowSnapshot> UndoHistory::Redo(WindowSnapshot current) {
  if (redo_.empty()) return std::nullopt;
  WindowSnapshot forward = std::move(redo_.back());
  redo_.pop_back();
  undo_.push_back(std::move(current));
  KeepWithinLimit();
  return forward;
}

void UndoHistory::Clear() {
  // Marks taken before clearing then clamp to the front.
  dropped_ += undo_.size();
  undo_.clear();
  redo_.clear();
}

void UndoHistory::KeepWithinLimit() {
  while (undo_.size() > limit_) {
    undo_.pop_front();
    ++dropped_;
  }
}

}  // namespace vitrello
