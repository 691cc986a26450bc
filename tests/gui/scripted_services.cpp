// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/gui/scripted_services.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "app/qimage_convert.h"
#include "codecs/bmp_codec.h"

namespace vitrello::testing {

// Replaces the window's message boxes, file dialogs and clipboard with scripted ones, and builds
// the window under test on top of them. Requests are recorded and answered at once from queues
// filled by the test, oldest answer first, so nothing waits for a user. An empty message queue
// falls back to a default button, Yes for a Yes/No/Cancel box and OK otherwise, while an empty
// dialog queue fails the test.
int ScriptedMessages::Show(const QString& text, int style, const QString& title) {
  shown.push_back({text, style, title});
  if (!answers.empty()) {
    int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  return (style & 0x7) == kYesNoCancel ? kAnswerYes : kAnswerOk;
}

std::optional<QString> ScriptedDialogs::AskOpen(const QString& filter, const QString& initialName,
                                                const QString& initialFolder) {
  return Next({false, filter, initialName, initialFolder});
}

std::optional<QString> ScriptedDialogs::AskSave(const QString& filter, const QString& initialName) {
  return Next({true, filter, initialName, QString()});
}

std::optional<QString> ScriptedDialogs::Next(DialogRequest request) {
  // Read before the move below, as the failure message still needs it.
  const bool save = request.save;
  requests.push_back(std::move(request));
  if (answers.empty()) {
    // ADD_FAILURE does not stop the test, so the window is told the dialog was cancelled and
    // carries on.
    ADD_FAILURE() << "unscripted " << (save ? "save" : "open") << " dialog";
    return std::nullopt;
  }
  bool cancel = !answers.front().has_value();
  QString path = answers.front().value_or(QString());
  answers.pop_front();
  if (cancel) return std::nullopt;
  return path;
}

void MemoryClipboard::SetBitmap(const Image& image) {
  held.clear();
  held.setImageData(ToQImage(image));
  ++bitmapsSet;
}

WindowHarness::WindowHarness(const QString& commandLine, const QString& exeName, const FixedDisplay& screen)
    : display(screen) {
  process.folder = QString::fromStdString(folder.Path().string());
  process.exeName = exeName;
  process.commandLine = commandLine;
  process.cacheFolder = QString::fromStdString(folder.File("cache"));
  StartWindow();
}

// The window runs in the folder named by sameProgram, so it can find what an earlier window left
// there. OpenPicture still writes to this harness's own folder.
WindowHarness::WindowHarness(const ProcessInfo& sameProgram) : process(sameProgram) { StartWindow(); }

WindowHarness::WindowHarness(const QVariantMap& remembered) {
  // Remembered values must be in place before StartWindow, so that the window can find them as it
  // is built.
  settings.values = remembered;
  process.folder = QString::fromStdString(folder.Path().string());
  process.exeName = "vitrello";
  process.cacheFolder = QString::fromStdString(folder.File("cache"));
  StartWindow();
}

void WindowHarness::StartWindow() {
  // The window gets pointers to the harness's own members, so a test can change them, the display
  // depth for example, while the window is open.
  Services services{&messages, &dialogs, &clipboard, &help, &display, &settings};
  form_ = std::make_unique<GIFForm>(services, process);
}

WindowHarness::~WindowHarness() = default;

QString WindowHarness::OpenPicture(const Image& picture, const std::string& name) {
  const QString path = QString::fromStdString(folder.File(name));
  WriteBytes(path.toStdString(), EncodeBmp(picture));
  // The answer is queued before the click, because the open asks for its path during that call.
  dialogs.answers.push_back(path);
  form_->submenuopenClick();
  return path;
}

std::vector<QString> WindowHarness::MessageTexts() const {
  std::vector<QString> texts;
  for (const ShownMessage& m : messages.shown) texts.push_back(m.text);
  return texts;
}

void WindowHarness::ShowActive() {
  form_->show();
  QApplication::setActiveWindow(form_.get());
  EXPECT_TRUE(QTest::qWaitForWindowActive(form_.get()));
}

}  // namespace vitrello::testing
