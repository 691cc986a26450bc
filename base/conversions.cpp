// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/conversions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/runtime_error.h"

namespace vitrello {

namespace {

// Turns doubles and caption texts into 16- and 32-bit integers, and integers into text.
// NumberLength alone decides what counts as a number in a caption, and only that stretch goes to
// strtod. CaptionNumber demands that the whole trimmed text be a number, while CaptionValue takes
// a leading one and falls back to 0. Integer results go through ToInteger, which rounds and checks
// the range.
double RoundHalfEven(double value) {
  double floor = std::floor(value);
  double diff = value - floor;
  if (diff > 0.5) return floor + 1.0;
  if (diff < 0.5) return floor;
  // An exact half goes to the even neighbour: 2.5 has floor 2 and stays 2, 3.5 has floor 3 and
  // gives 4, -2.5 has floor -3 and gives -2.
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

template <class Int>
Int ToInteger(double value) {
  if (!std::isfinite(value)) Raise(kErrOverflow);
  double rounded = RoundHalfEven(value);
  // Tested after rounding: for 16 bits, 32767.4 passes as 32767, while 32767.5 rounds to 32768 and
  // overflows.
  if (rounded < static_cast<double>(std::numeric_limits<Int>::min()) ||
      rounded > static_cast<double>(std::numeric_limits<Int>::max())) {
    Raise(kErrOverflow);
  }
  return static_cast<Int>(rounded);
}

}  // namespace

std::int16_t ToInt16Held(double value) {
  if (std::isnan(value)) Raise(kErrOverflow);
  constexpr double kLowest = std::numeric_limits<std::int16_t>::min();
  constexpr double kHighest = std::numeric_limits<std::int16_t>::max();
  // Clamping comes first, so 40000 and infinity both become 32767 and pass the finite test in
  // ToInteger.
  return ToInteger<std::int16_t>(std::clamp(value, kLowest, kHighest));
}

namespace {

// Length of the number at the start of text (sign, digits, fraction, exponent), 0 when there is none.
std::size_t NumberLength(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    std::size_t expDigits = 0;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j, ++expDigits;
    // An exponent counts only with a digit in it: "2e" has length 1 and "2e+3" length 4.
    if (expDigits > 0) i = j;
  }
  return i;
}

double ParseNumber(std::string_view text) {
  // The copy supplies the terminating null that strtod needs and a string_view need not have.
  std::string copy(text);
  if (!copy.empty() && copy[0] == '+') copy.erase(0, 1);
  return std::strtod(copy.c_str(), nullptr);
}

}  // namespace

std::int16_t ToInt16(double value) { return ToInteger<std::int16_t>(value); }

std::int32_t ToInt32(double value) { return ToInteger<std::int32_t>(value); }

std::string_view TrimSpaces(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

double CaptionNumber(std::string_view caption) {
  std::string_view text = TrimSpaces(caption);
  std::size_t length = NumberLength(text);
  // "12 px" measures 2 of 5 characters and raises 13, where CaptionValue gives 12.
  if (length == 0 || length != text.size()) Raise(kErrTypeMismatch);
  return ParseNumber(text);
}

std::int16_t CaptionToInt16(std::string_view caption) { return ToInt16(CaptionNumber(caption)); }

std::int32_t CaptionToInt32(std::string_view caption) { return ToInt32(CaptionNumber(caption)); }

double CaptionValue(std::string_view caption) {
  std::size_t first = caption.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0.0;
  std::string_view text = caption.substr(first);
  std::size_t length = NumberLength(text);
  return length == 0 ? 0.0 : ParseNumber(text.substr(0, length));
}

std::string Decimal(std::int64_t value) { return std::to_string(value); }

std::string Hex(std::uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(static_cast<std::size_t>(digits), '0');
  // Filled from the right, four bits a digit; higher digits that do not fit are dropped, so
  // Hex(0x1234, 2) is "34".
  for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kDigits[value & 15];
  return text;
}

}  // namespace vitrello
