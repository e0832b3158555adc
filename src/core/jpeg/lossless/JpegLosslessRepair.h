#pragma once
// Repairing spots in a JPEG file without decoding and encoding it again:
// only the coefficient blocks under the repaired squares change, and the
// rest of the file stays as it was (every APPn and COM segment, the frame,
// the coding, the restart interval, the bytes after EOI).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/repair/SpotRepair.h"

namespace glintmend {

struct TLosslessOptions {
  // Baseline Huffman files with one scan, and progressive Huffman files,
  // are rewritten in their entropy-coded data; off, every file goes through
  // libjpeg's coefficient interface.
  bool fastPath = true;
};

struct TLosslessReport {
  bool fastPath = false;       // the entropy-coded data were patched in place
  std::size_t changedBlocks = 0;
};

// The file with the spots repaired in order (as RepairSpots repairs a
// decoded picture). The source itself when no block changes.
// ELosslessRefusal with the reason for files it does not rewrite: not a
// JPEG, cut short or damaged, a progressive file lacking scans, CMYK/YCCK
// or another number of components than 1 or 3; EJPEG for what libjpeg
// cannot read; EOSError (ENOMEM) beyond the memory limit.
std::vector<std::uint8_t> RepairJpegLosslessly(std::span<const std::uint8_t> file, std::span<const TSpot> spots,
                                               TLosslessReport* report = nullptr, TLosslessOptions options = {});
// The same into `out`, which keeps its capacity for the next file (on an
// error its contents are unspecified).
void RepairJpegLosslessly(std::span<const std::uint8_t> file, std::span<const TSpot> spots,
                          std::vector<std::uint8_t>& out, TLosslessReport* report = nullptr,
                          TLosslessOptions options = {});

}  // namespace glintmend
