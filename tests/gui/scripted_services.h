// SPDX-License-Identifier: GPL-3.0-or-later
// Scripted stand-ins for the window's services: message boxes and dialogs answer from a script and
// record what they were asked; the clipboard and the settings live in memory; the display is fixed.
#pragma once

#include <QMimeData>
#include <QString>
#include <ostream>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "app/main_window.h"
#include "app/qt_services.h"
#include "app/services.h"
#include "tests/support/test_files.h"

// QStrings in test failures as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace vitrello::testing {

struct ShownMessage {
  QString text;
  int style;
  QString title;
};

class ScriptedMessages : public MessageBoxes {
 public:
  // Answers in order; with the script used up, every box is answered with OK (Yes for Yes/No/Cancel).
  std::deque<int> answers;
  std::vector<ShownMessage> shown;
  int Show(const QString& text, int style, const QString& title) override;
};

struct DialogRequest {
  bool save;
  QString filter;
  QString initialName;
  QString initialFolder;  // the open dialog's
};

class ScriptedDialogs : public FileDialogs {
 public:
  // Each request takes the next answer; none (std::nullopt) is a cancel. An unscripted request fails
  // the test and cancels.
  std::deque<std::optional<QString>> answers;
  std::vector<DialogRequest> requests;
  std::optional<QString> AskOpen(const QString& filter, const QString& initialName,
                                 const QString& initialFolder) override;
  std::optional<QString> AskSave(const QString& filter, const QString& initialName) override;

 private:
  std::optional<QString> Next(DialogRequest request);
};

// The clipboard's data as another program would find them: text, an image, an image file's bytes.
class MemoryClipboard : public Clipboard {
 public:
  QMimeData held;
  // How many times the window put a picture there.
  int bitmapsSet = 0;
  void SetBitmap(const Image& image) override;
  std::optional<Image> Bitmap() const override { return ClipboardPicture(held); }
};



class RecordingHelp : public HelpViewer {
 public:
  std::vector<QString> opened;
  std::vector<QString> sections;  // the section of each, empty for the file's start
  void Open(const QString& helpFile) override { OpenAt(helpFile, QString()); }
  void OpenAt(const QString& helpFile, const QString& section) override {
    opened.push_back(helpFile);
    sections.push_back(section);
  }
};

class FixedDisplay : public Display {
 public:
  double widthTwips = 12000;  // 800 x 600 pixels at 15 twips per pixel
  double heightTwips = 9000;
  double twipsPerPixel = 15;
  int bitsPerPixel = 32;
  double ScreenWidthTwips() const override { return widthTwips; }
  double ScreenHeightTwips() const override { return heightTwips; }
  double TwipsPerPixelX() const override { return twipsPerPixel; }
  double TwipsPerPixelY() const override { return twipsPerPixel; }
  int BitsPerPixel() const override { return bitsPerPixel; }
};

// A main window on scripted services, its program folder a fresh temporary folder.
class WindowHarness {
 public:
  explicit WindowHarness(const QString& commandLine = QString(), const QString& exeName = "vitrello",
                         const FixedDisplay& screen = FixedDisplay());
  // Another window of the program that `process` describes: the same program and cache folders.
  explicit WindowHarness(const ProcessInfo& process);
  // A window started with these settings kept from an earlier run.
  explicit WindowHarness(const QVariantMap& remembered);
  ~WindowHarness();

  GIFForm& Form() { return *form_; }
  TempDir folder;
  ScriptedMessages messages;
  ScriptedDialogs dialogs;
  MemoryClipboard clipboard;
  RecordingHelp help;
  FixedDisplay display;
  SessionSettings settings;
  ProcessInfo process;

  // The texts of the message boxes shown so far.
  std::vector<QString> MessageTexts() const;
  // Shows the window and makes it the active one, as a user's click does, so that its shortcuts answer
  // key presses.
  void ShowActive();
  // Opens `picture` as File > Open Image does, from a BMP file of that name in the harness's folder;
  // the file's path.
  QString OpenPicture(const Image& picture, const std::string& name = "opened.bmp");

 private:
  void StartWindow();
  std::unique_ptr<GIFForm> form_;
};

}  // namespace vitrello::testing
