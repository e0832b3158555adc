#include "core/jpeg/lossless/JpegTableSwap.h"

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

}  // namespace glintmend
