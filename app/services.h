// SPDX-License-Identifier: GPL-3.0-or-later
// What the window asks of the desktop, behind small interfaces: message boxes, file dialogs, the
// clipboard, the help viewer, the display, the settings kept between runs and the running process. The
// window gets the Qt implementations (qt_services.h); tests get scripted ones that answer in order and
// record what was asked.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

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
  // `initialName` may hold wildcards; the open dialog starts in `initialFolder`, or where the toolkit
  // chooses when it is empty. The save dialog asks before it replaces an existing file.
  virtual std::optional<QString> AskOpen(const QString& filter, const QString& initialName,
                                         const QString& initialFolder) = 0;
  virtual std::optional<QString> AskSave(const QString& filter, const QString& initialName) = 0;
};

// The user's clipboard, which only Edit > Copy changes.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Puts the picture on the clipboard as an image any program can paste, in place of what it held.
  virtual void SetBitmap(const Image& image) = 0;
  // The picture the clipboard holds (the image another program copied, or an image file's bytes such as
  // a PNG's), as an open reads it; none when it holds no picture.
  virtual std::optional<Image> Bitmap() const = 0;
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

// What the window keeps between runs (the recent files, the last folder, the window's size), by key.
class Settings {
 public:
  virtual ~Settings() = default;
  // The value kept under key; an invalid QVariant when none is.
  virtual QVariant Value(const QString& key) const = 0;
  virtual void SetValue(const QString& key, const QVariant& value) = 0;
};

// Settings kept in memory for one run: what a window given no settings of its own keeps, and what the
// tests give the window, so that no test reads or writes the user's settings.
class SessionSettings : public Settings {
 public:
  QVariantMap values;
  QVariant Value(const QString& key) const override { return values.value(key); }
  void SetValue(const QString& key, const QVariant& value) override { values.insert(key, value); }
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
  // None: the window keeps its settings for the run alone (SessionSettings).
  Settings* settings = nullptr;
};

}  // namespace vitrello
