#include "core/jpeg/lossless/JpegTableSwap.h"

#include <algorithm>

namespace glintmend {

std::vector<std::uint8_t> DhtSegment(const std::vector<std::vector<std::uint8_t>>& definitions) {
  std::size_t length = 2;
  for (const auto& d : definitions) length += d.size();
  std::vector<std::uint8_t> segment = {0xFF, 0xC4, std::uint8_t(length >> 8), std::uint8_t(length)};
  for (const auto& d : definitions) segment.insert(segment.end(), d.begin(), d.end());
  return segment;
}

std::vector<std::uint8_t> Definition(int tableClass, int number, const JHUFF_TBL& table) {
  std::vector<std::uint8_t> d = {std::uint8_t(tableClass << 4 | number)};
  int count = 0;
  for (int length = 1; length <= 16; ++length) {
    d.push_back(table.bits[length]);
    count += table.bits[length];
  }
  d.insert(d.end(), table.huffval, table.huffval + count);
  return d;
}

bool ExtendedTable(const JHUFF_TBL& table, std::span<const std::uint8_t> symbols, JHUFF_TBL& extended) {
  std::size_t count = 0;
  int longest = 0;
  for (int length = 1; length <= 16; ++length)
    if (table.bits[length]) {
      count += table.bits[length];
      longest = length;
    }
  if (count + symbols.size() > 256) return false;
  // Canonical codes: those of each length follow the last one of the length
  // before, shifted by a bit. `next` is the first code after a length's last.
  std::uint32_t next = 0;
  for (int length = 1; length <= 16; ++length) {
    next = (next << 1) + table.bits[length];
    if (length < longest || table.bits[length] + symbols.size() > 255) continue;
    if (next + symbols.size() < (1u << length)) {
      extended = table;
      extended.bits[length] = UINT8(table.bits[length] + symbols.size());
      std::copy(symbols.begin(), symbols.end(), extended.huffval + count);
      return true;
    }
  }
  return false;
}

}  // namespace glintmend
