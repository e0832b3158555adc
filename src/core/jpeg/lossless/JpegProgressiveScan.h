#pragma once
// Progressive Huffman scans read and coded by our own coder, where they lie
// in the file: DC first and refinement scans (interleaved or not), AC first
// scans with their end-of-band runs, AC refinement scans with their
// correction bits, restart intervals. The tables are the file's own, as
// each scan finds them (a DHT between scans redefines a table for the scans
// after it).
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "core/jpeg/JpegStructure.h"
#include "core/jpeg/lossless/JpegAcSkip.h"
#include "core/jpeg/lossless/JpegBlockWindow.h"
#include "core/jpeg/lossless/JpegEntropyBits.h"
#include "core/jpeg/lossless/JpegHuffmanCode.h"
#include "core/jpeg/lossless/JpegMcuCoding.h"
#include "core/jpeg/lossless/JpegProgressiveImage.h"
#include "core/jpeg/lossless/JpegZeroedArray.h"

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
  // A table as its DHT defined it: class and number, the 16 counts of
  // codes by length, the symbols.
  std::span<const std::uint8_t> Definition(int tableClass, int number) const {
    return definitions_[std::size_t(tableClass * 4 + number)];
  }

 private:
  const THuffmanCode* Get(int tableClass, int number) const {
    if (number < 0 || number > 3 || !defined_[std::size_t(tableClass * 4 + number)]) return nullptr;
    return &codes_[std::size_t(tableClass * 4 + number)];
  }
  std::array<THuffmanCode, 8> codes_{};
  std::array<bool, 8> defined_{};
  std::array<std::vector<std::uint8_t>, 8> definitions_;
};

// Where a scan's units (the blocks of a scan of one component, the MCUs of
// an interleaved one) start in their interval's data, in bits, and whether
// the coding starts afresh there (no end-of-band run going on); where each
// interval's data end.
struct TScanPositions {
  TZeroedArray<std::uint32_t> starts;
  TZeroedArray<std::uint8_t> fresh;
  std::vector<std::uint32_t> ends;
};

// Decodes one scan into `image`, adding to what the scans before it left
// there (the kept blocks whole, every block's DC and nonzero mask), and
// notes where its units lie when `positions` is given; only the intervals
// marked in `intervalsToRead` when given (the others' positions are
// zeros). False where the data do not decode (a code the table lacks, a
// band overrun, a correction symbol libjpeg would warn of) or leave whole
// bytes over, or the scan's intervals do not match the restart interval.
bool DecodeProgressiveScan(std::span<const std::uint8_t> file, const TJpegScan& scan, const TScanHeader& header,
                           const THuffmanTables& tables, const TJpegFrame& frame, unsigned restartInterval,
                           TProgressiveImage& image, TScanPositions* positions = nullptr,
                           const std::vector<bool>* intervalsToRead = nullptr);

// Codes blocks of a progressive scan from the coefficients they hold after
// every scan, with the scan's tables, as libjpeg codes them.
class TProgressiveEncoder {
 public:
  TProgressiveEncoder(const TScanHeader& header, std::vector<const THuffmanCode*> dc,
                      std::vector<const THuffmanCode*> ac, TBitWriter& writer)
      : header_(header), dc_(std::move(dc)), ac_(std::move(ac)), writer_(writer) {}

  // Where a run of units coded afresh starts: the DC predictors (the
  // value each scan component's block before it sent, 0 after a restart).
  void Start(const std::array<int, 4>& predictors) {
    predictors_ = predictors;
    endOfBandRun_ = 0;
    runBits_.clear();
  }
  // One block of scan component `index`. False for a symbol its table lacks.
  bool Block(std::size_t index, const JCOEF* block);
  // Ends the run: the end-of-band run waiting, if any. False as Block.
  bool Finish() { return FlushRun(); }
  // From now on counts each table's symbols instead of coding them.
  using TSymbolCounts = std::map<const THuffmanCode*, std::array<long, 257>>;
  void CountInto(TSymbolCounts& counts) { counts_ = &counts; }

  // An AC block whose last nonzero coefficient is followed by seventeen
  // zeros or more (of those the scan sends as zeros) may send a symbol of
  // sixteen zeros before its end of band, which still joins the run: the
  // coding grows by that symbol's code and the coefficients stay. Puts one
  // in each of the next `count` such blocks.
  void PutZeroRuns(int count) { zeroRunsToPut_ = count; }
  // The blocks coded so far that could take one.
  int ZeroRunPlaces() const { return zeroRunPlaces_; }

 private:
  bool Symbol(const THuffmanCode* code, int symbol);
  bool FlushRun();
  bool AcFirst(const JCOEF* block);
  bool AcRefine(const JCOEF* block);

  const TScanHeader& header_;
  std::vector<const THuffmanCode*> dc_, ac_;
  TBitWriter& writer_;
  std::array<int, 4> predictors_{};
  unsigned endOfBandRun_ = 0;
  std::vector<std::uint8_t> runBits_;  // correction bits of the blocks in the run
  TSymbolCounts* counts_ = nullptr;
  int zeroRunsToPut_ = 0, zeroRunPlaces_ = 0;
};

// What a scan sends of a coefficient: its value shifted by Al (DC first,
// arithmetically), its bit Al (DC refinement), its magnitude shifted by Al
// with its sign (AC scans).
int ScanView(const TScanHeader& header, int k, int value);

// A scan as ReadProgressiveScans read it.
struct TProgressiveScan {
  TScanHeader header;
  std::shared_ptr<const THuffmanTables> tables;  // in force at its SOS
  unsigned restartInterval = 0;
  TMcuLayout layout;
  TScanPositions positions;
  bool whole = true;  // every interval read
  // A scan without restart markers may be read only so far: its units
  // before readTo (starts and freshness noted up to readTo itself, ends
  // only once read through), the reading to go on from `resume` (and the
  // DC predictors of a DC first scan).
  std::size_t readTo = 0;
  TAcSkipCursor resume;
  std::array<int, 4> predictors{};

  std::size_t IntervalOf(std::size_t unit) const { return restartInterval ? unit / restartInterval : 0; }
  std::size_t FirstOf(std::size_t interval) const { return interval * restartInterval; }
  std::size_t EndOf(std::size_t interval) const {
    return restartInterval ? std::min((interval + 1) * restartInterval, layout.Count()) : layout.Count();
  }
};

// Every scan of a progressive Huffman file through DecodeProgressiveScan,
// with the tables and restart interval each one finds, into `image` (made
// by MakeProgressiveImage, its blocks to keep chosen). False as there, for
// a malformed DHT, DRI or SOS, a DQT after the first scan, and a scan
// script libjpeg would warn of or that leaves a coefficient short of its
// last bit. Given windows, where the AC scans of each component share one
// restart interval, only the intervals that hold their blocks are read;
// where a component's AC scans have no restart markers, each is read past
// the windows' last block only to where its coding starts afresh, and DC
// scans without them to the end of the iMCU row after the windows' last
// (ReadScanFurther reads on).
bool ReadProgressiveScans(std::span<const std::uint8_t> file, const TJpegStructure& structure,
                          const TJpegFrame& frame, TProgressiveImage& image, std::vector<TProgressiveScan>& scans,
                          std::span<const TIMcuRect> windows = {});

// Reads on scan `s` that ReadProgressiveScans stopped short of its end: an
// AC scan to unit `to` at least and on to where its coding starts afresh,
// the AC scans of its component before it as far first (a refinement reads
// what they left); a DC scan, every DC scan through to its end. False
// where the data do not decode, as there.
bool ReadScanFurther(std::span<const std::uint8_t> file, const TJpegStructure& structure,
                     std::vector<TProgressiveScan>& scans, std::size_t s, TProgressiveImage& image, std::size_t to);

// A block of a component.
struct TBlockPlace {
  int component = 0, row = 0, column = 0;
};

// Keeps more blocks of a picture that ReadProgressiveScans read, each
// read again, scan after scan, where its units lie in the AC scans (the DC
// is known), the scans read further first where they stopped short of it.
// False where a block lies in an interval left unread, or its data do not
// decode.
bool KeepBlocks(std::span<const std::uint8_t> file, const TJpegStructure& structure,
                std::vector<TProgressiveScan>& scans, TProgressiveImage& image,
                std::span<const TBlockPlace> blocks);

}  // namespace glintmend
