// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/color_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <string>

namespace vitrello::batch {

namespace {

// Turns a colour written as text into an Rgb, and an Rgb back into text. ParseColor picks the
// notation from how the text begins or whether it holds a comma: hexadecimal digits after #, the
// rgb( ) form, bare comma-separated numbers, or else a name looked up in the table below. The rgb(
// ) form is stripped to its numbers and then shares the path of the bare ones, where Component
// checks each number. Text that fits no notation gives nullopt instead of an exception. The table
// is constant, so nothing here keeps state between calls.
struct NamedColor {
  // A view of a string literal, so the views that ColorNames hands out stay valid for the whole
  // run of the program.
  std::string_view name;
  Rgb color;
};

// The CSS colour keywords, in alphabetical order.
constexpr std::array<NamedColor, 148> kNamedColors{{
    {"aliceblue", {240, 248, 255}}, {"antiquewhite", {250, 235, 215}}, {"aqua", {0, 255, 255}},
    {"aquamarine", {127, 255, 212}}, {"azure", {240, 255, 255}}, {"beige", {245, 245, 220}},
    {"bisque", {255, 228, 196}}, {"black", {0, 0, 0}}, {"blanchedalmond", {255, 235, 205}},
    {"blue", {0, 0, 255}}, {"blueviolet", {138, 43, 226}}, {"brown", {165, 42, 42}},
    {"burlywood", {222, 184, 135}}, {"cadetblue", {95, 158, 160}}, {"chartreuse", {127, 255, 0}},
    {"chocolate", {210, 105, 30}}, {"coral", {255, 127, 80}}, {"cornflowerblue", {100, 149, 237}},
    {"cornsilk", {255, 248, 220}}, {"crimson", {220, 20, 60}}, {"cyan", {0, 255, 255}},
    {"darkblue", {0, 0, 139}}, {"darkcyan", {0, 139, 139}}, {"darkgoldenrod", {184, 134, 11}},
    {"darkgray", {169, 169, 169}}, {"darkgreen", {0, 100, 0}}, {"darkgrey", {169, 169, 169}},
    {"darkkhaki", {189, 183, 107}}, {"darkmagenta", {139, 0, 139}}, {"darkolivegreen", {85, 107, 47}},
    {"darkorange", {255, 140, 0}}, {"darkorchid", {153, 50, 204}}, {"darkred", {139, 0, 0}},
    {"darksalmon", {233, 150, 122}}, {"darkseagreen", {143, 188, 143}}, {"darkslateblue", {72, 61, 139}},
    {"darkslategray", {47, 79, 79}}, {"darkslategrey", {47, 79, 79}}, {"darkturquoise", {0, 206, 209}},
    {"darkviolet", {148, 0, 211}}, {"deeppink", {255, 20, 147}}, {"deepskyblue", {0, 191, 255}},
    {"dimgray", {105, 105, 105}}, {"dimgrey", {105, 105, 105}}, {"dodgerblue", {30, 144, 255}},
    {"firebrick", {178, 34, 34}}, {"floralwhite", {255, 250, 240}}, {"forestgreen", {34, 139, 34}},
    {"fuchsia", {255, 0, 255}}, {"gainsboro", {220, 220, 220}}, {"ghostwhite", {248, 248, 255}},
    {"gold", {255, 215, 0}}, {"goldenrod", {218, 165, 32}}, {"gray", {128, 128, 128}}, {"green", {0, 128, 0}},
    {"greenyellow", {173, 255, 47}}, {"grey", {128, 128, 128}}, {"honeydew", {240, 255, 240}},
    {"hotpink", {255, 105, 180}}, {"indianred", {205, 92, 92}}, {"indigo", {75, 0, 130}},
    {"ivory", {255, 255, 240}}, {"khaki", {240, 230, 140}}, {"lavender", {230, 230, 250}},
    {"lavenderblush", {255, 240, 245}}, {"lawngreen", {124, 252, 0}}, {"lemonchiffon", {255, 250, 205}},
    {"lightblue", {173, 216, 230}}, {"lightcoral", {240, 128, 128}}, {"lightcyan", {224, 255, 255}},
    {"lightgoldenrodyellow", {250, 250, 210}}, {"lightgray", {211, 211, 211}},
    {"lightgreen", {144, 238, 144}}, {"lightgrey", {211, 211, 211}}, {"lightpink", {255, 182, 193}},
    {"lightsalmon", {255, 160, 122}}, {"lightseagreen", {32, 178, 170}}, {"lightskyblue", {135, 206, 250}},
    {"lightslategray", {119, 136, 153}}, {"lightslategrey", {119, 136, 153}},
    {"lightsteelblue", {176, 196, 222}}, {"lightyellow", {255, 255, 224}}, {"lime", {0, 255, 0}},
    {"limegreen", {50, 205, 50}}, {"linen", {250, 240, 230}}, {"magenta", {255, 0, 255}},
    {"maroon", {128, 0, 0}}, {"mediumaquamarine", {102, 205, 170}}, {"mediumblue", {0, 0, 205}},
    {"mediumorchid", {186, 85, 211}}, {"mediumpurple", {147, 112, 219}}, {"mediumseagreen", {60, 179, 113}},
    {"mediumslateblue", {123, 104, 238}}, {"mediumspringgreen", {0, 250, 154}},
    {"mediumturquoise", {72, 209, 204}}, {"mediumvioletred", {199, 21, 133}}, {"midnightblue", {25, 25, 112}},
    {"mintcream", {245, 255, 250}}, {"mistyrose", {255, 228, 225}}, {"moccasin", {255, 228, 181}},
    {"navajowhite", {255, 222, 173}}, {"navy", {0, 0, 128}}, {"oldlace", {253, 245, 230}},
    {"olive", {128, 128, 0}}, {"olivedrab", {107, 142, 35}}, {"orange", {255, 165, 0}},
    {"orangered", {255, 69, 0}}, {"orchid", {218, 112, 214}}, {"palegoldenrod", {238, 232, 170}},
    {"palegreen", {152, 251, 152}}, {"paleturquoise", {175, 238, 238}}, {"palevioletred", {219, 112, 147}},
    {"papayawhip", {255, 239, 213}}, {"peachpuff", {255, 218, 185}}, {"peru", {205, 133, 63}},
    {"pink", {255, 192, 203}}, {"plum", {221, 160, 221}}, {"powderblue", {176, 224, 230}},
    {"purple", {128, 0, 128}}, {"rebeccapurple", {102, 51, 153}}, {"red", {255, 0, 0}},
    {"rosybrown", {188, 143, 143}}, {"royalblue", {65, 105, 225}}, {"saddlebrown", {139, 69, 19}},
    {"salmon", {250, 128, 114}}, {"sandybrown", {244, 164, 96}}, {"seagreen", {46, 139, 87}},
    {"seashell", {255, 245, 238}}, {"sienna", {160, 82, 45}}, {"silver", {192, 192, 192}},
    {"skyblue", {135, 206, 235}}, {"slateblue", {106, 90, 205}}, {"slategray", {112, 128, 144}},
    {"slategrey", {112, 128, 144}}, {"snow", {255, 250, 250}}, {"springgreen", {0, 255, 127}},
    {"steelblue", {70, 130, 180}}, {"tan", {210, 180, 140}}, {"teal", {0, 128, 128}},
    {"thistle", {216, 191, 216}}, {"tomato", {255, 99, 71}}, {"turquoise", {64, 224, 208}},
    {"violet", {238, 130, 238}}, {"wheat", {245, 222, 179}}, {"white", {255, 255, 255}},
    {"whitesmoke", {245, 245, 245}}, {"yellow", {255, 255, 0}}, {"yellowgreen", {154, 205, 50}},
}};

// One decimal number from 0 to 255, with spaces, but not tabs, allowed around it. Leading zeros
// are accepted, so "007" gives 7.
std::optional<std::uint8_t> Component(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  int value = 0;
  // The emptiness test has to come first, because front() needs a character. Asking for a leading
  // digit also turns away "-0", which from_chars would read as 0 and the range check would let
  // through.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must have been used, which rejects "12a" and "50%"; a number too large for int
  // arrives here as an error from from_chars.
  if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

// Takes the digits without the #, in either letter case: two for each component, or one for each
// in the short form.
std::optional<Rgb> FromHex(std::string_view digits) {
  if (digits.size() != 6 && digits.size() != 3) return std::nullopt;
  // With every character checked here, the conversions below cannot fail, so their results are not
  // examined. The cast is needed because isxdigit is undefined for negative char values.
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
    return std::nullopt;
  }
  auto value = [&](std::size_t at, std::size_t length) {
    unsigned v = 0;
    std::from_chars(digits.data() + at, digits.data() + at + length, v, 16);
    // Multiplying by 17 repeats a single digit: a is 10 and gives 170, which is aa, so "1af" means
    // the same as "1aaaff".
    return static_cast<std::uint8_t>(length == 1 ? v * 17 : v);
  };
  if (digits.size() == 3) return Rgb{value(0, 1), value(1, 1), value(2, 1)};
  return Rgb{value(0, 2), value(2, 2), value(4, 2)};
}

// Exactly two commas are required. In "10, 20,30" they stand at 2 and 6, so the parts are "10", "
// 20" and "30", and Component drops the space.
std::optional<Rgb> FromComponents(std::string_view text) {
  const std::size_t first = text.find(',');
  // Without a first comma the search stops here, since npos + 1 would wrap to 0 and start again
  // from the beginning.
  const std::size_t second = first == std::string_view::npos ? first : text.find(',', first + 1);
  if (second == std::string_view::npos || text.find(',', second + 1) != std::string_view::npos) return std::nullopt;
  auto red = Component(text.substr(0, first));
  auto green = Component(text.substr(first + 1, second - first - 1));
  auto blue = Component(text.substr(second + 1));
  if (!red || !green || !blue) return std::nullopt;
  return Rgb{*red, *green, *blue};
}

// Used only to compare; the conversion goes byte by byte, so the result has the same length as the
// text.
std::string LowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

// rgb(R,G,B), as CSS and ImageMagick write it: the name in any letter case, spaces around the numbers.
std::optional<Rgb> FromFunction(std::string_view text) {
  constexpr std::string_view kOpening = "rgb(";
  if (!text.ends_with(')')) return std::nullopt;
  // ParseColor has already matched the four characters of the opening, and these do not end in a
  // parenthesis, so the text has at least five here and the length cannot wrap below zero. "rgb()"
  // leaves an empty text, which FromComponents rejects.
  return FromComponents(text.substr(kOpening.size(), text.size() - kOpening.size() - 1));
}

}  // namespace

std::optional<Rgb> ParseColor(std::string_view text) {
  const std::string lower = LowerCase(text);
  if (lower.starts_with('#')) return FromHex(text.substr(1));
  // Tested before the comma, because this form holds commas too and its first part, such as
  // "rgb(1", would fail as a number.
  if (lower.starts_with("rgb(")) return FromFunction(text);
  if (lower.find(',') != std::string::npos) return FromComponents(text);
  // Compares the whole text in lower case, so "Red" matches but " red" does not. The search goes
  // through the table from the start and does not depend on its order.
  for (const NamedColor& named : kNamedColors) {
    if (named.name == lower) return named.color;
  }
  return std::nullopt;
}

// Writes # and six lower-case digits, high half of each byte first: 255, 165, 0 becomes "#ffa500".
// ParseColor reads this form back to the same colour.
std::string ColorText(Rgb color) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text = "#";
  for (std::uint8_t c : {color.red, color.green, color.blue}) {
    text += kDigits[c >> 4];
    text += kDigits[c & 0xF];
  }
  return text;
}

// Names in table order, with both spellings where the table has two, such as gray and grey.
std::vector<std::string_view> ColorNames() {
  std::vector<std::string_view> names;
  for (const NamedColor& named : kNamedColors) names.push_back(named.name);
  return names;
}

}  // namespace vitrello::batch
