// SPDX-License-Identifier: GPL-3.0-or-later
// 16-bit conversions, caption numbers and the run-time error.
#include "base/conversions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/byte_file.h"
#include "base/runtime_error.h"
#include "tests/support/test_files.h"

namespace vitrello {
namespace {

using testing::ErrorNumberOf;

// Halves go to the even neighbour, so 0.5 gives 0 while 1.5 and 2.5 both give 2. The range applies
// to the rounded value: 32767.4 and -32768.4 lie past the ends but round back inside.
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
  // 2147483648 is one past the largest 32-bit value, while its negative is itself the smallest and
  // must pass.
  EXPECT_EQ(ErrorNumberOf([] { ToInt32(2147483648.0); }), kErrOverflow);
  EXPECT_EQ(ToInt32(-2147483648.0), INT32_MIN);
}

TEST(ToInt16Held, RoundsAsToInt16AndHoldsOutOfRangeValuesAtTheEnds) {
  struct Case { double in; int out; };
  for (Case c : {Case{2.5, 2}, {32767.4, 32767}, {32767.5, 32767}, {33900, 32767}, {1e30, 32767},
                 {-32768.6, -32768}, {-1e30, -32768}, {-2.5, -2}}) {
    EXPECT_EQ(ToInt16Held(c.in), c.out) << c.in;
  }
  // NaN lies beyond neither end, so there is no end to hold it at and even this variant raises.
  EXPECT_EQ(ErrorNumberOf([] { ToInt16Held(std::nan("")); }), kErrOverflow);
}

TEST(CaptionToInt16, ReadsNumbersAndRefusesOtherText) {
  EXPECT_EQ(CaptionToInt16("12"), 12);
  EXPECT_EQ(CaptionToInt16("  7 "), 7);
  EXPECT_EQ(CaptionToInt16("-3"), -3);
  // A fraction is rounded half to even here too, not refused.
  EXPECT_EQ(CaptionToInt16("2.5"), 2);
  // The whole text must be one number: "12a" and "1e" begin with digits and are still refused.
  for (const char* text : {"", "   ", "Index = 3", "12a", "-", ".", "1e"}) {
    EXPECT_EQ(ErrorNumberOf([&] { CaptionToInt16(text); }), kErrTypeMismatch) << '"' << text << '"';
  }
  // This text is a number, only too large, so the error is overflow and not type mismatch.
  EXPECT_EQ(ErrorNumberOf([] { CaptionToInt16("99999"); }), kErrOverflow);
}

// Text that CaptionToInt16 refuses gives a value here: what follows the number is ignored, and no
// number at all counts as 0.
TEST(CaptionValue, TakesTheLeadingNumberAndCountsEmptyAsZero) {
  EXPECT_EQ(CaptionValue(""), 0.0);
  EXPECT_EQ(CaptionValue("8421631"), 8421631.0);
  EXPECT_EQ(CaptionValue(" 42abc"), 42.0);
  EXPECT_EQ(CaptionValue("abc"), 0.0);
}

TEST(RuntimeError, CarriesItsNumberAndTheClassicTextOrAMoreSpecificOne) {
  EXPECT_EQ(RuntimeError(kErrTypeMismatch).Text(), "Type mismatch");
  // A number without a text of its own gets the general one.
  EXPECT_EQ(RuntimeError(31999).Text(), "Application-defined or object-defined error");
  RuntimeError specific(kErrInvalidPicture, "GIF: cut");
  EXPECT_EQ(specific.Number(), 481);
  EXPECT_EQ(specific.Detail(), "GIF: cut");
  EXPECT_EQ(specific.Text(), "Invalid picture: GIF: cut");
  // An empty detail adds no colon either.
  EXPECT_EQ(ErrorTextWithDetail(kErrOverflow, ""), "Overflow");
}

// An error about a file carries it apart from its detail; its text names it between the two.
TEST(RuntimeError, AnErrorAboutAFileCarriesItsPathAndNamesItInItsText) {
  const RuntimeError bare(kErrFileNotFound, "in.gif", "");
  EXPECT_EQ(bare.Path(), "in.gif");
  EXPECT_EQ(bare.Detail(), "");
  EXPECT_EQ(bare.Text(), "File not found: in.gif");
  RuntimeError decoded(kErrInvalidPicture, "GIF: cut");
  EXPECT_EQ(decoded.Path(), "");
  // The path can be set after construction, as DecodeGif gets only bytes and has no path to give.
  // The detail stays as it was.
  decoded.SetPath("/x/in.gif");
  EXPECT_EQ(decoded.Path(), "/x/in.gif");
  EXPECT_EQ(decoded.Detail(), "GIF: cut");
  EXPECT_EQ(decoded.Text(), "Invalid picture: /x/in.gif: GIF: cut");
  try {
    RaiseFileError(EISDIR, "out.gif");
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.Path(), "out.gif");
    EXPECT_EQ(error.Detail(), "it is a folder");
    EXPECT_EQ(error.Text(), "Path/File access error: out.gif: it is a folder");
  }
}

// What a handler's policy records for an exception in flight: run-time errors as they are, running out
// of memory as 7, any other standard exception as 5 with its message.
TEST(RuntimeError, AnExceptionInFlightBecomesARunTimeError) {
  struct Case {
    std::function<void()> raise;
    int number;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{
           {[] { Raise(kErrOverflow); }, 6, "Overflow"},
           {[] { throw std::bad_alloc(); }, 7, "Out of memory"},
           {[] { throw std::out_of_range("vector::at"); }, 5, "Invalid procedure call or argument: vector::at"},
       }) {
    // CurrentError takes no argument and reads the exception being handled, so it has to be called
    // inside the catch block.
    try {
      c.raise();
      // FAIL returns from the test, so the catch-all below does not mistake it for a raised error.
      FAIL() << "nothing raised";
    } catch (...) {
      RuntimeError error = CurrentError();
      EXPECT_EQ(error.Number(), c.number);
      EXPECT_EQ(error.Text(), c.text);
    }
  }
}

}  // namespace
}  // namespace vitrello
