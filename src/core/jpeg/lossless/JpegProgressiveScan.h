#pragma once
// Progressive Huffman scans read by our own decoder, where they lie in the
// file: DC first and refinement scans (interleaved or not), AC first scans
// with their end-of-band runs, AC refinement scans with their correction
// bits, restart intervals. The tables are the file's own, as each scan
// finds them (a DHT between scans redefines a table for the scans after it).
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/jpeg/JpegStructure.h"
#include "core/jpeg/lossless/JpegBlockWindow.h"
#include "core/jpeg/lossless/JpegHuffmanCode.h"

namespace glintmend {

// What an SOS says: the components (frame indexes) with their table
// numbers, the band Ss..Se and the bit positions Ah, Al.
struct TScanHeader {
  std::vector<int> components;
  std::vector<int> dcTables, acTables;
  int Ss = 0, Se = 63, Ah = 0, Al = 0;

  bool IsDc() const { return Ss == 0; }
  bool IsRefinement() const { return Ah != 0; }
};

// False for a header that names a component the frame lacks, or a band or
// bit positions that a progressive scan cannot have.
bool ReadScanHeader(std::span<const std::uint8_t> sos, const TJpegFrame& frame, TScanHeader& header);

// The Huffman tables in force at a point of the file, by class and number.
class THuffmanTables {
 public:
  // Takes the tables of a DHT segment's payload. False for a malformed one.
  bool Define(std::span<const std::uint8_t> payload);
  const THuffmanCode* Dc(int number) const { return Get(0, number); }
  const THuffmanCode* Ac(int number) const { return Get(1, number); }

 private:
  const THuffmanCode* Get(int tableClass, int number) const {
    if (number < 0 || number > 3 || !defined_[std::size_t(tableClass * 4 + number)]) return nullptr;
    return &codes_[std::size_t(tableClass * 4 + number)];
  }
  std::array<THuffmanCode, 8> codes_{};
  std::array<bool, 8> defined_{};
};

// Decodes one scan into the blocks of `image` (a window over the whole
// picture), adding to what the scans before it left there. False where the
// data do not decode (a code the table lacks, a band overrun, a correction
// symbol libjpeg would warn of) or the scan's intervals do not match the
// restart interval.
bool DecodeProgressiveScan(std::span<const std::uint8_t> file, const TJpegScan& scan, const TScanHeader& header,
                           const THuffmanTables& tables, const TJpegFrame& frame, unsigned restartInterval,
                           TCoefficientWindow& image);

// Every scan of a progressive Huffman file through DecodeProgressiveScan,
// with the tables and restart interval each one finds. False as there, or
// for a malformed DHT, DRI or SOS.
bool DecodeProgressiveFile(std::span<const std::uint8_t> file, const TJpegStructure& structure,
                           const TJpegFrame& frame, TCoefficientWindow& image);

}  // namespace glintmend
