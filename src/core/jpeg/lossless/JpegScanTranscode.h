#pragma once
// A baseline scan coded again with other Huffman tables without decoding
// its coefficients: symbol by symbol, each code read with the file's table
// and written with the new one, the value bits after it copied as they
// stand; only the MCUs the repair changed are coded from their
// coefficients. The new tables hold in every restart interval, so every
// interval is coded again; the markers between them stay as they are.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/jpeg/JpegStructure.h"
#include "core/jpeg/lossless/JpegMcuCoding.h"

namespace glintmend {

// An MCU coded from its coefficients: its number in the scan, its blocks
// (64 coefficients each, in the layout's slot order).
struct TRecodedMcu {
  std::size_t index = 0;
  const JCOEF* blocks = nullptr;
};

// How often the scan sends each symbol, by scan component: DC, then AC.
using TScanSymbolCounts = std::vector<std::array<std::array<std::uint32_t, 256>, 2>>;

class TScanTranscoder {
 public:
  // `dc` and `ac`: the tables the scan's data are coded with, by scan
  // index; `restart`: MCUs per interval, 0 for one interval; `recoded` in
  // the order of their numbers. All must outlive the transcoder.
  TScanTranscoder(std::span<const std::uint8_t> file, const TJpegScan& scan, const TMcuLayout& layout,
                  std::size_t restart, const std::vector<const THuffmanCode*>& dc,
                  const std::vector<const THuffmanCode*>& ac, std::span<const TRecodedMcu> recoded)
      : file_(file), scan_(scan), layout_(layout), restart_(restart), dc_(dc), ac_(ac), recoded_(recoded) {}

  // The counts of the symbols the scan sends with the recoded MCUs coded
  // anew. False where the data do not decode cleanly (a code the table
  // lacks, a block overrun, fill bytes, too few data or bytes left over at
  // an interval's end): libjpeg's judgement is needed there.
  bool Count(TScanSymbolCounts& counts) const;

  // The scan's data from its first interval's start to its last one's end,
  // coded with the tables `dc` and `ac` (by scan index), appended to `out`.
  // False as Count, or when a table lacks a symbol.
  bool Write(const std::vector<const THuffmanCode*>& dc, const std::vector<const THuffmanCode*>& ac,
             std::vector<std::uint8_t>& out) const;

 private:
  template <class TSink>
  bool Walk(TSink& sink) const;
  template <class TSink>
  bool WalkMcu(TBitReader& reader, TMcuCoder::TPredictors& predictors, TSink& sink) const;

  std::span<const std::uint8_t> file_;
  const TJpegScan& scan_;
  const TMcuLayout& layout_;
  std::size_t restart_;
  const std::vector<const THuffmanCode*>& dc_;
  const std::vector<const THuffmanCode*>& ac_;
  std::span<const TRecodedMcu> recoded_;
};

}  // namespace glintmend
