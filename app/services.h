// SPDX-License-Identifier: GPL-3.0-or-later
// What the window asks of the desktop, behind small interfaces: message boxes, file dialogs, the
// clipboard, the help viewer, the display and the running process. The window gets the Qt
// implementations (qt_services.h); tests get scripted ones that answer in order and record what was asked.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "picture/image.h"

namespace vitrello {

// Message box styles: buttons plus icon.
enum MessageStyle : int {
  kOkOnly = 0,
  kOkCancel = 1,
  kYesNoCancel = 3,
  kQuestion = 32,
  kExclamation = 48,
  kInformation = 64,
};

// Message box answers.
enum MessageAnswer : int { kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7 };

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows a modal box and returns the button pressed. An empty title means the program's title.
  virtual int Show(const QString& text, int style, const QString& title) = 0;
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // The chosen path, or none when the user cancels. `filter` is in "Description|pattern|..." form;
  // `initialName` may hold wildcards. The save dialog asks before it replaces an existing file.
  virtual std::optional<QString> AskOpen(const QString& filter, const QString& initialName) = 0;
  virtual std::optional<QString> AskSave(const QString& filter, const QString& initialName) = 0;
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void Clear() = 0;
  // The device-independent bitmap format.
  virtual void SetBitmap(const Image& image) = 0;
  virtual std::optional<Image> Bitmap() const = 0;
  // The palette format: the colour entries of a picture.
  virtual void SetPalette(const std::vector<Rgb>& palette) = 0;
  virtual std::optional<std::vector<Rgb>> Palette() const = 0;
};

class HelpViewer {
 public:
  virtual ~HelpViewer() = default;
  // Opens the help file (the viewer reports a missing file itself).
  virtual void Open(const QString& helpFile) = 0;
  // Opens the help file at the section that the anchor name `section` marks; at its start for an
  // empty name or a viewer that cannot go to a section.
  virtual void OpenAt(const QString& helpFile, const QString& section) {
    (void)section;
    Open(helpFile);
  }
};

class Display {
 public:
  virtual ~Display() = default;
  virtual double ScreenWidthTwips() const = 0;
  virtual double ScreenHeightTwips() const = 0;
  virtual double TwipsPerPixelX() const = 0;
  virtual double TwipsPerPixelY() const = 0;
  // Bits per pixel of the display.
  virtual int BitsPerPixel() const = 0;
};

struct ProcessInfo {
  QString folder;       // the executable's folder, without a trailing '/'
  QString exeName;      // the executable's file name without extension
  QString commandLine;  // the arguments joined by single spaces
  QString cacheFolder;  // where working files go when the program folder is not writable
};

struct Services {
  MessageBoxes* messages = nullptr;
  FileDialogs* dialogs = nullptr;
  Clipboard* clipboard = nullptr;
  HelpViewer* help = nullptr;
  Display* display = nullptr;
};

}  // namespace vitrello
