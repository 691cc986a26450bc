// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/runtime_error.h"

#include <array>
#include <new>
#include <utility>

namespace vitrello {

namespace {

// Marks a classic text for the window's translations (lupdate reads the mark; the engine keeps the text
// as it stands). The window translates a text by its error's number.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(context, text) text
#endif

// Builds and throws the numbered run-time errors, and turns an exception being handled back into
// one. The table gives a number its classic text; the RuntimeError constructors and SetPath join
// that text with a path and a detail, and the Raise functions throw the result. A catch block
// calls CurrentError, which keeps a RuntimeError as it is and maps standard exceptions to a
// number.
struct ErrorEntry {
  int number;
  std::string_view text;
};

constexpr std::array kErrorTable{
    ErrorEntry{kErrInvalidCall, QT_TRANSLATE_NOOP("RuntimeError", "Invalid procedure call or argument")},
    ErrorEntry{kErrOverflow, QT_TRANSLATE_NOOP("RuntimeError", "Overflow")},
    ErrorEntry{kErrOutOfMemory, QT_TRANSLATE_NOOP("RuntimeError", "Out of memory")},
    ErrorEntry{kErrSubscript, QT_TRANSLATE_NOOP("RuntimeError", "Subscript out of range")},
    ErrorEntry{kErrTypeMismatch, QT_TRANSLATE_NOOP("RuntimeError", "Type mismatch")},
    ErrorEntry{kErrBadFileName, QT_TRANSLATE_NOOP("RuntimeError", "Bad file name or number")},
    ErrorEntry{kErrFileNotFound, QT_TRANSLATE_NOOP("RuntimeError", "File not found")},
    ErrorEntry{kErrBadFileMode, QT_TRANSLATE_NOOP("RuntimeError", "Bad file mode")},
    ErrorEntry{kErrDeviceIo, QT_TRANSLATE_NOOP("RuntimeError", "Device I/O error")},
    ErrorEntry{kErrFileExists, QT_TRANSLATE_NOOP("RuntimeError", "File already exists")},
    ErrorEntry{kErrDiskFull, QT_TRANSLATE_NOOP("RuntimeError", "Disk full")},
    ErrorEntry{kErrPastEndOfFile, QT_TRANSLATE_NOOP("RuntimeError", "Input past end of file")},
    ErrorEntry{kErrPermissionDenied, QT_TRANSLATE_NOOP("RuntimeError", "Permission denied")},
    ErrorEntry{kErrPathFileAccess, QT_TRANSLATE_NOOP("RuntimeError", "Path/File access error")},
    ErrorEntry{kErrPathNotFound, QT_TRANSLATE_NOOP("RuntimeError", "Path not found")},
    ErrorEntry{kErrInvalidProperty, QT_TRANSLATE_NOOP("RuntimeError", "Invalid property value")},
    ErrorEntry{kErrInvalidPicture, QT_TRANSLATE_NOOP("RuntimeError", "Invalid picture")},
    ErrorEntry{kErrDialogCancel, QT_TRANSLATE_NOOP("RuntimeError", "Cancel was selected.")},
    ErrorEntry{kErrSaveEndedSilently, QT_TRANSLATE_NOOP("RuntimeError", "Application-defined or object-defined error")},
};

}  // namespace

std::string_view ErrorText(int number) {
  for (const ErrorEntry& entry : kErrorTable) {
    if (entry.number == number) return entry.text;
  }
  // A number without an entry gets the same text as kErrSaveEndedSilently, so a new number needs a
  // line in the table to have a text of its own.
  return "Application-defined or object-defined error";
}

std::string ErrorTextWithDetail(int number, std::string_view detail) {
  std::string text(ErrorText(number));
  if (!detail.empty()) text.append(": ").append(detail);
  return text;
}

RuntimeError::RuntimeError(int number) : number_(number), text_(ErrorText(number)) {}

// text_ is built from the member detail_, because the parameter has been moved from by then; the
// class must therefore declare number_ and detail_ before text_.
RuntimeError::RuntimeError(int number, std::string detail)
    : number_(number), detail_(std::move(detail)), text_(ErrorTextWithDetail(number_, detail_)) {}

RuntimeError::RuntimeError(int number, std::string path, std::string detail)
    : number_(number), detail_(std::move(detail)) {
  SetPath(std::move(path));
}

// Rebuilds the text from the number instead of adding to the old text, so a second call replaces
// the path. With 53, path a.gif and no detail it is "File not found: a.gif"; with neither path nor
// detail it is the bare text.
void RuntimeError::SetPath(std::string path) {
  path_ = std::move(path);
  if (path_.empty() || detail_.empty()) {
    text_ = ErrorTextWithDetail(number_, path_.empty() ? detail_ : path_);
  } else {
    text_ = ErrorTextWithDetail(number_, path_ + ": " + detail_);
  }
}

void Raise(int number) { throw RuntimeError(number); }

void Raise(int number, std::string detail) { throw RuntimeError(number, std::move(detail)); }

void RaiseForFile(int number, std::string path, std::string detail) {
  throw RuntimeError(number, std::move(path), std::move(detail));
}

RuntimeError CurrentError() {
  try {
    // Rethrows the exception being handled so that the clauses below can sort it by type. With
    // none being handled this ends the process through std::terminate, so call it only while
    // handling one.
    throw;
  } catch (const RuntimeError& error) {
    return error;
  } catch (const std::bad_alloc&) {
    return RuntimeError(kErrOutOfMemory);
  } catch (const std::exception& error) {
    // The exception's own message survives as the detail. Something thrown that matches no clause
    // leaves this function as it came.
    return RuntimeError(kErrInvalidCall, error.what());
  }
}

}  // namespace vitrello
