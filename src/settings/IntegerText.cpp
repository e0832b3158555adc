/*
 * Parses integer text by one fixed rule into a 32-bit value and returns the default for anything
 * it rejects; HexDigit serves the hexadecimal branch.
 */
#include "settings/IntegerText.h"

namespace glintmend {

namespace {

int HexDigit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::int32_t StrToIntDef(std::string_view text, std::int32_t def) noexcept {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  bool hex = false;
  // A hex prefix may follow the sign: "-$10" gives -16.
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    i += 1;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i == text.size()) return def;  // empty, sign alone or prefix alone

  if (hex) {
    std::uint32_t value = 0;
    for (; i < text.size(); ++i) {
      const int digit = HexDigit(text[i]);
      // Once value exceeds 0x0FFFFFFF, one more digit would overflow 32 bits, so a ninth
      // significant digit fails. Leading zeros keep value at 0 and cost nothing.
      if (digit < 0 || value > 0x0FFFFFFFu) return def;
      value = value * 16 + std::uint32_t(digit);
    }
    // Unsigned negation wraps: "-$1" gives 0xFFFFFFFF, which is -1, and "$80000000" gives
    // -2147483648.
    return std::int32_t(negative ? 0u - value : value);
  }

  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    // The check before multiplying keeps value at most 2147483649, well inside int64.
    if (text[i] < '0' || text[i] > '9' || value > 214748364) return def;
    value = value * 10 + (text[i] - '0');
  }
  // The limit is one higher after "-", so "-2147483648" is accepted.
  if (value > (negative ? 2147483648LL : 2147483647LL)) return def;
  return std::int32_t(negative ? -value : value);
}

}  // namespace glintmend
