// SPDX-License-Identifier: GPL-3.0-or-later
// 16- and 32-bit conversions with the classic rules: round half to even, 6 "Overflow" out of range,
// 13 "Type mismatch" for a caption that holds no number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vitrello {

// Rounds to the nearest integer, a half going to the even neighbour; raises 6 outside -32768..32767.
std::int16_t ToInt16(double value);
// As ToInt16, but a value beyond the range is held at -32768 or 32767 instead of overflowing; NaN
// raises 6.
std::int16_t ToInt16Held(double value);
// The same for -2147483648..2147483647.
std::int32_t ToInt32(double value);

// The number a caption holds: optional spaces, an optional sign, digits with an optional fraction and
// exponent, optional spaces. Raises 13 for an empty caption or any other text.
double CaptionNumber(std::string_view caption);
std::int16_t CaptionToInt16(std::string_view caption);
std::int32_t CaptionToInt32(std::string_view caption);

// The leading number of a caption, 0 when it starts with none (an empty caption counts as 0).
double CaptionValue(std::string_view caption);

// Plain decimal digits, with a minus sign for negative values only.
std::string Decimal(std::int64_t value);

// The low `digits` hexadecimal digits of value, upper case, without a prefix: Hex(0xF800, 8) is
// "0000F800".
std::string Hex(std::uint64_t value, int digits);

// Leading and trailing spaces removed.
std::string_view TrimSpaces(std::string_view text);

}  // namespace vitrello
