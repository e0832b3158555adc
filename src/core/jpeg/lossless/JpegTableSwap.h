#pragma once
// Huffman tables of a scan's own: a scan whose tables lack a symbol its new
// coding needs gets tables of its own in a DHT just before its SOS, and the
// tables it replaced again in a DHT after it.
#include <cstdint>
#include <span>
#include <vector>

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

namespace glintmend {

// A DHT segment of table definitions.
std::vector<std::uint8_t> DhtSegment(const std::vector<std::vector<std::uint8_t>>& definitions);

// The definition of a table made for the scan: class and number, counts
// by length, symbols.
std::vector<std::uint8_t> Definition(int tableClass, int number, const JHUFF_TBL& table);

// The table with `symbols` added in the code space its codes leave unused,
// as codes as long as its longest or longer, the all-ones code kept free:
// every code it had stays as it was, so data coded with it decode the same
// with the new one. False when they do not fit in 16 bits.
bool ExtendedTable(const JHUFF_TBL& table, std::span<const std::uint8_t> symbols, JHUFF_TBL& extended);

// The table with room made for `symbols` where it has none: for each, the
// last symbol of one of the lengths from 15 down to `shortest` takes its
// code with a 0 bit after it, and the new symbol the same code with a 1
// bit; every other code stays as it was, so only the lengthened symbols'
// codes change in the data. Puts the lengthened symbols in `lengthened`.
// False when the table has too few such lengths.
bool LengthenedTable(const JHUFF_TBL& table, std::span<const std::uint8_t> symbols, int shortest, JHUFF_TBL& split,
                     std::vector<std::uint8_t>& lengthened);

}  // namespace glintmend
