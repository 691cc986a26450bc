// SPDX-License-Identifier: GPL-3.0-or-later
// The common file dialog control: a filter, a file name that holds the initial name and then the chosen
// path, the folder the open dialog starts in, and a cancel that raises 32755 when CancelError is set.
#pragma once

#include <QString>

#include "app/services.h"

namespace vitrello {

class CommonDialog {
 public:
  explicit CommonDialog(FileDialogs* dialogs) : dialogs_(dialogs) {}

  QString FileName;
  QString Filter;
  QString InitDir;  // where the open dialog starts; empty: where the toolkit chooses
  bool CancelError = false;

  // Shows the open dialog; the chosen path becomes FileName. A cancel raises 32755 when CancelError is
  // set, and leaves FileName as it was.
  void ShowOpen();
  // The same as a save dialog.
  void ShowSave();

 private:
  void Take(const std::optional<QString>& chosen);

  FileDialogs* dialogs_;
};

}  // namespace vitrello
