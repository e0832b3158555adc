#include "core/jpeg/lossless/JpegTableSwap.h"

#include <algorithm>
#include <array>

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

bool LengthenedTable(const JHUFF_TBL& table, std::span<const std::uint8_t> symbols, int shortest, JHUFF_TBL& split,
                     std::vector<std::uint8_t>& lengthened) {
  std::array<std::vector<std::uint8_t>, 18> groups;  // the symbols of each length, in order
  std::size_t count = 0;
  for (int length = 1; length <= 16; ++length) {
    groups[std::size_t(length)].assign(table.huffval + count, table.huffval + count + table.bits[length]);
    count += table.bits[length];
  }
  if (count + symbols.size() > 256) return false;
  // Canonical codes: a length's last symbol moved to the head of the next
  // length, with the new symbol after it, leaves every other code in place.
  lengthened.clear();
  std::size_t added = 0;
  for (int length = 15; length >= shortest && added < symbols.size(); --length) {
    std::vector<std::uint8_t>& group = groups[std::size_t(length)];
    if (group.empty()) continue;
    const std::uint8_t last = group.back();
    group.pop_back();
    std::vector<std::uint8_t>& longer = groups[std::size_t(length + 1)];
    longer.insert(longer.begin(), {last, symbols[added++]});
    lengthened.push_back(last);
  }
  if (added < symbols.size()) return false;
  split = table;
  std::size_t p = 0;
  for (int length = 1; length <= 16; ++length) {
    const std::vector<std::uint8_t>& group = groups[std::size_t(length)];
    if (group.size() > 255) return false;
    split.bits[length] = UINT8(group.size());
    std::copy(group.begin(), group.end(), split.huffval + p);
    p += group.size();
  }
  return true;
}

}  // namespace glintmend
