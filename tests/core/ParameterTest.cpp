/*
 * Checks TSpinParameter, a bounded whole number with a text form, along with SaveTypeFromIndex.
 * SetPosition keeps the low 16 bits as a signed value and clamps them into the range. SetText
 * takes a number only when it is whole, uses the group separator and lies in range, and it keeps
 * the typed text either way. OnChange fires only when the shown text changes, and Step moves from
 * a valid typed value without passing the bounds.
 */
#include <gtest/gtest.h>

#include "core/repair/Parameter.h"

namespace glintmend {
namespace {

TEST(SpinParameter, SettingTakesLow16BitsThenClamps) {
  struct Case { TParameterRange range; std::int32_t value; int expected; };
  // As signed 16 bits, 70000 becomes 4464 and 40000 becomes -25536, which clamps to 1; 65536 + 77
  // becomes 77.
  const Case cases[] = {
      {kRangeX, 0, 1},      {kRangeX, 10000, 9999}, {kRangeX, 70000, 4464},
      {kRangeX, 40000, 1},  {kRangeX, -1, 1},       {kRangeX, 120, 120},
      {kRangeW, 2, 3},      {kRangeW, 100, 99},     {kRangeQ, 0, 1},
      {kRangeQ, 101, 100},  {kRangeX, 65536 + 77, 77},
  };
  for (const Case& c : cases) {
    TSpinParameter p(c.range.min, c.range.max, c.range.initial);
    p.SetPosition(c.value);
    EXPECT_EQ(p.Position(), c.expected) << c.value;
    EXPECT_EQ(p.HeldPosition(), c.expected);
  }
}

TEST(SpinParameter, ReadingTakesOnlyWholeNumbersWithinRange) {
  struct Case { const char* text; int expected; };
  // Every rejected text leaves the position at the initial 50. 12000 lies above the 9999 maximum
  // and 0 below the minimum, and space, sign and decimal point are refused.
  const Case cases[] = {
      {"120", 120}, {"1,234", 1234}, {"12000", 50}, {"", 50},      {"abc", 50},
      {"0", 50},    {"12 ", 50},     {"-5", 50},    {"9,999", 9999}, {"1.5", 50},
  };
  for (const Case& c : cases) {
    TSpinParameter p(kRangeX.min, kRangeX.max, kRangeX.initial);
    p.SetText(c.text);
    EXPECT_EQ(p.Position(), c.expected) << c.text;
    EXPECT_EQ(p.Text(), c.text);  // the text stays as typed
  }
}

TEST(SpinParameter, DisplaysGroupSeparatorsOfTheLocale) {
  TSpinParameter p(kRangeX.min, kRangeX.max, kRangeX.initial);
  p.SetPosition(1234);
  EXPECT_EQ(p.Text(), "1,234");
  p.SetGroupSeparator(".");
  EXPECT_EQ(p.Text(), "1.234");
  p.SetText("2.345");
  EXPECT_EQ(p.Position(), 2345);
  p.SetGroupSeparator("");
  EXPECT_EQ(p.Text(), "2345");
}

TEST(SpinParameter, NotifiesOnlyWhenTheTextChanges) {
  TSpinParameter p(kRangeW.min, kRangeW.max, kRangeW.initial);
  int changes = 0;
  p.OnChange = [&] { ++changes; };
  // The text already reads 10, so no change is reported.
  p.SetPosition(10);
  EXPECT_EQ(changes, 0);
  p.SetPosition(11);
  p.SetPosition(100);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(p.Text(), "99");
  p.SetPosition(200);  // clamps to the held value: nothing
  EXPECT_EQ(changes, 2);
}

TEST(SpinParameter, StepsStopAtTheBounds) {
  TSpinParameter p(kRangeW.min, kRangeW.max, 98);
  p.Step(+1);
  p.Step(+1);
  EXPECT_EQ(p.Position(), 99);
  TSpinParameter q(kRangeQ.min, kRangeQ.max, 2);
  q.Step(-1);
  q.Step(-1);
  EXPECT_EQ(q.Position(), 1);
  // A step starts from the typed value when it is valid.
  TSpinParameter x(kRangeX.min, kRangeX.max, 50);
  x.SetText("70");
  x.Step(+1);
  EXPECT_EQ(x.Text(), "71");
}

TEST(SaveType, JpegOnlyForIndexOne) {
  EXPECT_EQ(SaveTypeFromIndex(1), TSaveType::Jpeg);
  for (int i : {0, -1, 2, 5}) EXPECT_EQ(SaveTypeFromIndex(i), TSaveType::Bitmap) << i;
}

}  // namespace
}  // namespace glintmend
