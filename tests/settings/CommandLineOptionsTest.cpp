/*
 * Checks ApplyCommandLineOptions against fresh spin parameters built from the kRange limits, with
 * a save-type getter and setter held in TParameterControls. An argument counts only as an
 * upper-case X, Y, W, Q or T, then "=", then at least one character. Its text goes through the
 * integer rule and is applied only when within range, with later arguments overriding earlier
 * ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/CommandLineOptions.h"

namespace glintmend {
namespace {

// From the cases, the accepted ranges are 1 to 9999 for X and Y, 3 to 99 for W, and 1 to 100 for
// Q. 65636 is 65536 plus 100, so keeping only 16 bits would have let an out-of-range X through as
// 100.
TEST(CommandLineOptions, AppliesOnlyValidOptionsInOrder) {
  struct Case {
    std::vector<std::string> args;
    int x, y, w, q, type;
  };
  // Start: X 50, Y 50, W 10, Q 90, no save type selected (-1).
  const Case cases[] = {
      {{}, 50, 50, 10, 90, -1},
      {{"X=120", "Y=80"}, 120, 80, 10, 90, -1},
      {{"x=120", "X", "X=", "X:120", "XX=5", " X=5"}, 50, 50, 10, 90, -1},
      {{"X=0"}, 50, 50, 10, 90, -1},
      {{"X=10000"}, 50, 50, 10, 90, -1},
      {{"X=65636"}, 50, 50, 10, 90, -1},  // no 16-bit wrap before the range check
      {{"X=1", "Y=9999"}, 1, 9999, 10, 90, -1},
      {{"W=2"}, 50, 50, 10, 90, -1},
      {{"W=100"}, 50, 50, 10, 90, -1},
      {{"W=99"}, 50, 50, 99, 90, -1},
      {{"W=3"}, 50, 50, 3, 90, -1},
      {{"X=$64"}, 100, 50, 10, 90, -1},
      {{"X=0x64"}, 100, 50, 10, 90, -1},
      {{"X=x64"}, 100, 50, 10, 90, -1},
      {{"X=+100"}, 100, 50, 10, 90, -1},
      {{"X=100px"}, 50, 50, 10, 90, -1},
      {{"X=1e2"}, 50, 50, 10, 90, -1},
      {{"X= 100"}, 100, 50, 10, 90, -1},
      {{"X=100 "}, 50, 50, 10, 90, -1},
      {{"Q=0"}, 50, 50, 10, 90, -1},
      {{"Q=101"}, 50, 50, 10, 90, -1},
      {{"Q=abc"}, 50, 50, 10, 90, -1},
      {{"Q=1"}, 50, 50, 10, 1, -1},
      {{"Q=100"}, 50, 50, 10, 100, -1},
      {{"T=1"}, 50, 50, 10, 90, 1},
      {{"T=0"}, 50, 50, 10, 90, 0},
      {{"T=2"}, 50, 50, 10, 90, -1},
      {{"T=-1"}, 50, 50, 10, 90, -1},
      {{"T=jpeg"}, 50, 50, 10, 90, 0},  // invalid text: the default 0 is in range
      {{"T="}, 50, 50, 10, 90, -1},     // too short to be an option
      {{"T=1", "T=x"}, 50, 50, 10, 90, 0},
      {{"X=70", "X=80"}, 80, 50, 10, 90, -1},
      {{"X=70", "X=abc"}, 70, 50, 10, 90, -1},
      {{"Q=70", "Q=0", "W=20", "W=1"}, 50, 50, 20, 70, -1},
      {{"/home/u/photo.jpg", "--help", "Y=\xC3\xA9"}, 50, 50, 10, 90, -1},
  };
  for (const Case& c : cases) {
    TSpinParameter x(kRangeX.min, kRangeX.max, kRangeX.initial);
    TSpinParameter y(kRangeY.min, kRangeY.max, kRangeY.initial);
    TSpinParameter w(kRangeW.min, kRangeW.max, kRangeW.initial);
    TSpinParameter q(kRangeQ.min, kRangeQ.max, kRangeQ.initial);
    int type = -1;
    // The setter keeps 0 or 1 and turns any other index into -1. For T, an invalid text becomes 0,
    // so T=1 followed by T=x ends at 0, while an invalid X keeps its current position.
    TParameterControls controls{x, y, w, q, [&] { return type; },
                                [&](int index) { type = index == 0 || index == 1 ? index : -1; }};
    ApplyCommandLineOptions(c.args, controls);
    std::string shown;
    // Brackets around each argument make empty and blank-edged arguments visible in a failure
    // message.
    for (const std::string& a : c.args) shown += "[" + a + "] ";
    EXPECT_EQ(x.Position(), c.x) << shown;
    EXPECT_EQ(y.Position(), c.y) << shown;
    EXPECT_EQ(w.Position(), c.w) << shown;
    EXPECT_EQ(q.Position(), c.q) << shown;
    EXPECT_EQ(type, c.type) << shown;
  }
}

TEST(CommandLineOptions, InvalidNumberKeepsTheTypedPosition) {
  // The default of X is the position as read now, the field's text included.
  TSpinParameter x(kRangeX.min, kRangeX.max, kRangeX.initial);
  TSpinParameter y(kRangeY.min, kRangeY.max, kRangeY.initial);
  TSpinParameter w(kRangeW.min, kRangeW.max, kRangeW.initial);
  TSpinParameter q(kRangeQ.min, kRangeQ.max, kRangeQ.initial);
  int type = 0;
  TParameterControls controls{x, y, w, q, [&] { return type; }, [&](int index) { type = index; }};
  // Only the field's text is set to 321. The invalid X=abc must then neither put the held position
  // back to the range's initial 50 nor rewrite the text.
  x.SetText("321");
  ApplyCommandLineOptions({"X=abc"}, controls);
  EXPECT_EQ(x.HeldPosition(), 321);
  EXPECT_EQ(x.Text(), "321");
}

}  // namespace
}  // namespace glintmend
