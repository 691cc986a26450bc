// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt implementations of the window's services: message boxes, file dialogs, the clipboard, the help
// window, the display and the settings kept between runs.
#pragma once

#include <QFileDialog>
#include <QPointer>
#include <QSettings>
#include <QWidget>
#include <memory>

#include "app/help_window.h"
#include "app/services.h"

class QMimeData;

namespace vitrello {

class QtMessageBoxes : public MessageBoxes {
 public:
  int Show(const QString& text, int style, const QString& title) override;
};

class QtFileDialogs : public FileDialogs {
 public:
  std::optional<QString> AskOpen(const QString& filter, const QString& initialName,
                                 const QString& initialFolder) override;
  std::optional<QString> AskSave(const QString& filter, const QString& initialName) override;
};

class QtClipboard : public Clipboard {
 public:
  void SetBitmap(const Image& image) override;
  std::optional<Image> Bitmap() const override;
};

// The picture that clipboard data hold: Qt's own image, else the first image file among its formats
// ("image/png", "image/bmp", ...) that Qt reads; none when there is none.
std::optional<Image> ClipboardPicture(const QMimeData& data);

// The settings in the user's standard place for them (~/.config/vitrello/vitrello.conf).
class QtSettings : public Settings {
 public:
  QtSettings();
  QVariant Value(const QString& key) const override;
  void SetValue(const QString& key, const QVariant& value) override;

 private:
  std::unique_ptr<QSettings> settings_;
};

// Shows the help file in the program's own help window (one window, reused while open). A new window
// opens wholly on the screen of the window that asked for it.
class QtHelpViewer : public HelpViewer {
 public:
  void Open(const QString& helpFile) override;
  void OpenAt(const QString& helpFile, const QString& section) override;
  HelpWindow* Window() const { return window_; }

 private:
  QPointer<HelpWindow> window_;
};

class QtDisplay : public Display {
 public:
  double ScreenWidthTwips() const override;
  double ScreenHeightTwips() const override;
  double TwipsPerPixelX() const override;
  double TwipsPerPixelY() const override;
  int BitsPerPixel() const override;
};

// Sets a save dialog up: the filters, the initial name, and the question before replacing a file.
void ConfigureSaveDialog(QFileDialog& dialog, const QString& filter, const QString& initialName);

// "Description|pattern|Description|pattern" as a Qt name filter list ("Description (pattern)").
QStringList QtNameFilters(const QString& filter);

}  // namespace vitrello
