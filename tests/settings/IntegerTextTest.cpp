/*
 * Tabulates StrToIntDef. Leading spaces and one sign are allowed, followed by decimal digits or by
 * hex digits after a $, x, X, 0x or 0X prefix. Anything else, including a leading tab or a
 * trailing blank, gives the default.
 */
#include <gtest/gtest.h>

#include "settings/IntegerText.h"

namespace glintmend {
namespace {

TEST(IntegerText, AcceptsExactlyTheIntegerTexts) {
  // No valid text in the table yields -77, so getting it back means the text was refused.
  constexpr std::int32_t kDef = -77;
  struct Case { const char* text; std::int32_t expected; };
  const Case cases[] = {
      // decimal, signs and leading blanks
      {"0", 0},
      {"42", 42},
      {"+100", 100},
      {"-5", -5},
      {"   12", 12},
      {" -3", -3},
      {"0000000000000000000123", 123},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", kDef},
      {"-2147483649", kDef},
      {"21474836470", kDef},
      {"99999999999999999999", kDef},
      // hexadecimal prefixes
      {"$64", 100},
      {"x64", 100},
      {"X64", 100},
      {"0x64", 100},
      {"0X64", 100},
      {"$aBcD", 0xABCD},
      {"-$10", -16},
      {"+0x10", 16},
      {" $20", 32},
      {"$7FFFFFFF", 2147483647},
      {"$80000000", INT32_MIN},
      {"$FFFFFFFF", -1},
      {"-$FFFFFFFF", 1},
      {"-$80000000", INT32_MIN},
      {"$00000000FFFFFFFF", -1},  // leading zeros are not significant
      {"$100000000", kDef},       // nine significant digits
      {"$G", kDef},
      {"0xx1", kDef},
      {"$-1", kDef},
      // what makes a text invalid
      {"", kDef},
      {" ", kDef},
      {"+", kDef},
      {"-", kDef},
      {"+-1", kDef},
      {"$", kDef},
      {"x", kDef},
      {"0x", kDef},
      {"-0X", kDef},
      {"\t5", kDef},
      {"5 ", kDef},
      {"20px", kDef},
      {"1e2", kDef},
      {"1.0", kDef},
      {"1,000", kDef},
      {"- 5", kDef},
      {"５", kDef},  // a full-width digit is no digit
      {"0x\xEF\xBC\x95", kDef},
  };
  // Decimal texts must fit the signed 32-bit range. Up to eight significant hex digits are read as
  // 32 bits and then taken as signed: $FFFFFFFF is -1, so -$FFFFFFFF is 1, and -$80000000 stays
  // INT32_MIN.
  for (const Case& c : cases) EXPECT_EQ(StrToIntDef(c.text, kDef), c.expected) << '"' << c.text << '"';
}

}  // namespace
}  // namespace glintmend
