// SPDX-License-Identifier: GPL-3.0-or-later
// The window in the user's language: the program's translations and Qt's own, chosen from the system
// locale at start; and the run-time errors' texts as the window shows them.
#pragma once

#include <QString>
#include <string>

#include "base/runtime_error.h"

class QCoreApplication;

namespace vitrello {

// The folder of the program's .qm files: "translations" beside the program (the build tree), else the
// installed data folder reached from the program folder; empty when neither exists.
QString TranslationsFolder(const QString& programFolder);

// Installs the translators of the first language the system locale asks for that has a translation,
// Qt's own (standard buttons and dialogs) beside the program's. English, or a "C" or "POSIX" locale,
// keeps every text as written.
void LoadTranslations(QCoreApplication& application);

// An error's text in the window: its classic text in the user's language (by its number), then its
// file and detail as the engine wrote them. Without a translation, exactly the error's Text().
QString ErrorMessage(const RuntimeError& error);

// The reason an error gives, for a message that names `file` on a line of its own: its classic text in
// the user's language and its detail, without the file when the error concerns `file`; otherwise as
// ErrorMessage.
QString ErrorReason(const RuntimeError& error, const std::string& file);

}  // namespace vitrello
