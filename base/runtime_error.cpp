// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/runtime_error.h"

#include <array>
#include <new>
#include <utility>

namespace vitrello {

namespace {

struct ErrorEntry {
  int number;
  std::string_view text;
};

constexpr std::array kErrorTable{
    ErrorEntry{kErrInvalidCall, "Invalid procedure call or argument"},
    ErrorEntry{kErrOverflow, "Overflow"},
    ErrorEntry{kErrOutOfMemory, "Out of memory"},
    ErrorEntry{kErrSubscript, "Subscript out of range"},
    ErrorEntry{kErrTypeMismatch, "Type mismatch"},
    ErrorEntry{kErrBadFileName, "Bad file name or number"},
    ErrorEntry{kErrFileNotFound, "File not found"},
    ErrorEntry{kErrBadFileMode, "Bad file mode"},
    ErrorEntry{kErrDeviceIo, "Device I/O error"},
    ErrorEntry{kErrFileExists, "File already exists"},
    ErrorEntry{kErrDiskFull, "Disk full"},
    ErrorEntry{kErrPastEndOfFile, "Input past end of file"},
    ErrorEntry{kErrPermissionDenied, "Permission denied"},
    ErrorEntry{kErrPathFileAccess, "Path/File access error"},
    ErrorEntry{kErrPathNotFound, "Path not found"},
    ErrorEntry{kErrInvalidProperty, "Invalid property value"},
    ErrorEntry{kErrInvalidPicture, "Invalid picture"},
    ErrorEntry{kErrDialogCancel, "Cancel was selected."},
    ErrorEntry{kErrSaveEndedSilently, "Application-defined or object-defined error"},
};

}  // namespace

std::string_view ErrorText(int number) {
  for (const ErrorEntry& entry : kErrorTable) {
    if (entry.number == number) return entry.text;
  }
  return "Application-defined or object-defined error";
}

std::string ErrorTextWithDetail(int number, std::string_view detail) {
  std::string text(ErrorText(number));
  if (!detail.empty()) text.append(": ").append(detail);
  return text;
}

RuntimeError::RuntimeError(int number) : number_(number), text_(ErrorText(number)) {}

RuntimeError::RuntimeError(int number, std::string detail)
    : number_(number), detail_(std::move(detail)), text_(ErrorTextWithDetail(number_, detail_)) {}

RuntimeError::RuntimeError(int number, std::string path, std::string detail)
    : number_(number), detail_(std::move(detail)) {
  SetPath(std::move(path));
}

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
    throw;
  } catch (const RuntimeError& error) {
    return error;
  } catch (const std::bad_alloc&) {
    return RuntimeError(kErrOutOfMemory);
  } catch (const std::exception& error) {
    return RuntimeError(kErrInvalidCall, error.what());
  }
}

}  // namespace vitrello
