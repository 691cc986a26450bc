// 16-bit conversions and caption numbers.
#include "base/conversions.h"

#include <gtest/gtest.h>

#include "base/runtime_error.h"
#include "tests/support/test_files.h"

namespace vitrello {
namespace {

using testing::ErrorNumberOf;

TEST(ToInt16, RoundsHalfToEven) {
  struct Case { double in; int out; };
  for (Case c : {Case{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {1.4999, 1},
                 {1.5001, 2}, {150.0, 150}, {1.5 / 1.0, 2}, {32767.4, 32767}, {-32768.4, -32768}}) {
    EXPECT_EQ(ToInt16(c.in), c.out) << c.in;
  }
}

TEST(ToInt16, RaisesOverflowOutsideRange) {
  for (double in : {32767.5, 32768.0, -32768.6, -40000.0, 1e30}) {
    EXPECT_EQ(ErrorNumberOf([&] { ToInt16(in); }), kErrOverflow) << in;
  }
  EXPECT_EQ(ErrorNumberOf([] { ToInt32(2147483648.0); }), kErrOverflow);
  EXPECT_EQ(ToInt32(-2147483648.0), INT32_MIN);
}

TEST(CaptionToInt16, ReadsNumbersAndRefusesOtherText) {
  EXPECT_EQ(CaptionToInt16("12"), 12);
  EXPECT_EQ(CaptionToInt16("  7 "), 7);
  EXPECT_EQ(CaptionToInt16("-3"), -3);
  EXPECT_EQ(CaptionToInt16("2.5"), 2);
  for (const char* text : {"", "   ", "Index = 3", "12a", "-", ".", "1e"}) {
    EXPECT_EQ(ErrorNumberOf([&] { CaptionToInt16(text); }), kErrTypeMismatch) << '"' << text << '"';
  }
  EXPECT_EQ(ErrorNumberOf([] { CaptionToInt16("99999"); }), kErrOverflow);
}

TEST(CaptionValue, TakesTheLeadingNumberAndCountsEmptyAsZero) {
  EXPECT_EQ(CaptionValue(""), 0.0);
  EXPECT_EQ(CaptionValue("8421631"), 8421631.0);
  EXPECT_EQ(CaptionValue(" 42abc"), 42.0);
  EXPECT_EQ(CaptionValue("abc"), 0.0);
}

TEST(RuntimeError, CarriesTheClassicTexts) {
  EXPECT_EQ(RuntimeError(kErrTypeMismatch).Text(), "Type mismatch");
  EXPECT_EQ(RuntimeError(kErrOverflow).Text(), "Overflow");
  EXPECT_EQ(RuntimeError(kErrFileNotFound).Text(), "File not found");
  EXPECT_EQ(RuntimeError(kErrPathFileAccess).Text(), "Path/File access error");
  EXPECT_EQ(RuntimeError(kErrDialogCancel).Number(), 32755);
  EXPECT_EQ(RuntimeError(kErrInvalidPicture, "Invalid picture: GIF: cut").Text(), "Invalid picture: GIF: cut");
}

}  // namespace
}  // namespace vitrello
