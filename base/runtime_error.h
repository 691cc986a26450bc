// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered run-time errors: one table of numbers and their classic texts, and the error that carries them.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace vitrello {

// The numbers this program raises. Texts live in one table in runtime_error.cpp.
enum ErrorNumber : int {
  kErrInvalidCall = 5,          // "Invalid procedure call or argument"
  kErrOverflow = 6,             // "Overflow"
  kErrOutOfMemory = 7,          // "Out of memory"
  kErrSubscript = 9,            // "Subscript out of range"
  kErrTypeMismatch = 13,        // "Type mismatch"
  kErrBadFileName = 52,         // "Bad file name or number"
  kErrFileNotFound = 53,        // "File not found"
  kErrBadFileMode = 54,         // "Bad file mode"
  kErrDeviceIo = 57,            // "Device I/O error"
  kErrFileExists = 58,          // "File already exists"
  kErrDiskFull = 61,            // "Disk full"
  kErrPastEndOfFile = 62,       // "Input past end of file"
  kErrPermissionDenied = 70,    // "Permission denied"
  kErrPathFileAccess = 75,      // "Path/File access error"
  kErrPathNotFound = 76,        // "Path not found"
  kErrInvalidProperty = 380,    // "Invalid property value"
  kErrInvalidPicture = 481,     // "Invalid picture"
  kErrDialogCancel = 32755,     // "Cancel was selected."
  kErrSaveEndedSilently = 33213,  // "Application-defined or object-defined error": ends Save As without a word
};

// The classic text of a run-time error number; "Application-defined or object-defined error" for others.
std::string_view ErrorText(int number);

// The text of an error with a detail: "Classic text: detail" (the file, the offset, what was found), or
// the classic text alone for an empty detail. The one place such texts are built.
std::string ErrorTextWithDetail(int number, std::string_view detail);

// A run-time error: its number, the file it concerns, its detail, and its text as ErrorTextWithDetail
// builds it from the path and the detail: "Classic text: PATH: detail", each part only when there is one.
class RuntimeError : public std::exception {
 public:
  explicit RuntimeError(int number);
  RuntimeError(int number, std::string detail);
  // An error about the file at path.
  RuntimeError(int number, std::string path, std::string detail);

  int Number() const { return number_; }
  const std::string& Text() const { return text_; }
  // The file the error concerns, as its text names it; empty for none.
  const std::string& Path() const { return path_; }
  // What follows the classic text and the path; empty for none.
  const std::string& Detail() const { return detail_; }
  const char* what() const noexcept override { return text_.c_str(); }

  // Names the file the error concerns from now on, in its text too: the file a decoder's bytes came
  // from, or the name the user gave for a copy of it.
  void SetPath(std::string path);

 private:
  int number_;
  std::string path_;
  std::string detail_;
  std::string text_;
};

[[noreturn]] void Raise(int number);
// Raises the error with a detail: its text is "Classic text: detail".
[[noreturn]] void Raise(int number, std::string detail);
// Raises the error about the file at path: its text is "Classic text: PATH", or "Classic text: PATH:
// detail" with a detail.
[[noreturn]] void RaiseForFile(int number, std::string path, std::string detail = {});

// The run-time error that an exception in flight stands for: a RuntimeError as it is, running out of
// memory as 7, any other standard exception as 5 with its message. Call only inside a catch block.
RuntimeError CurrentError();

}  // namespace vitrello
