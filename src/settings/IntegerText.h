#pragma once
#include <cstdint>
#include <string_view>

namespace glintmend {

// The integer text rule of settings values and command-line options.
// The text is UTF-8; only ASCII characters count.
//   leading spaces (U+0020 only), one optional "+" or "-", then either
//   hexadecimal after "$", "x", "X", "0x" or "0X" (at most 8 significant
//   digits, read as 32-bit two's complement: "$FFFFFFFF" is -1) or decimal
//   up to 2147483647 (2147483648 after "-"); nothing may follow the digits.
// Any other text yields def.
std::int32_t StrToIntDef(std::string_view text, std::int32_t def) noexcept;

}  // namespace glintmend
