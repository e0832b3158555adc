#pragma once
// Huffman tables of a scan's own: a scan whose tables lack a symbol its new
// coding needs gets tables of its own in a DHT just before its SOS, and the
// tables it replaced again in a DHT after it.
#include <cstdint>
#include <vector>

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

namespace glintmend {

// A DHT segment of table definitions.
std::vector<std::uint8_t> DhtSegment(const std::vector<std::vector<std::uint8_t>>& definitions);

// The definition of a table made for the scan: class and number, counts
// by length, symbols.
std::vector<std::uint8_t> Definition(int tableClass, int number, const JHUFF_TBL& table);

}  // namespace glintmend
