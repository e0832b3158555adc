/*
 * Rewrites a JPEG so that the blocks under the given spots change. The file's structure is read
 * once and checked. The Huffman scan is patched directly when the fast path is enabled and
 * succeeds; otherwise the coefficients are rewritten.
 */
#include "core/jpeg/JpegLosslessRepair.h"

#include "core/Errors.h"
#include "core/jpeg/JpegCoefficientRewrite.h"
#include "core/jpeg/JpegHuffmanScan.h"
#include "core/jpeg/JpegStructure.h"

namespace glintmend {

namespace {

// Real files have about ten scans; each one is a pass over the picture.
constexpr std::size_t kMaxScans = 500;

}  // namespace

std::vector<std::uint8_t> RepairJpegLosslessly(std::span<const std::uint8_t> file, std::span<const TSpot> spots,
                                               TLosslessReport* report, TLosslessOptions options) {
  const TJpegStructure structure = ReadJpegStructure(file);
  if (structure.scans.empty()) throw ELosslessRefusal::MissingScans();
  if (structure.scans.size() > kMaxScans) throw ELosslessRefusal::Damaged();
  TLosslessReport local;
  std::vector<std::uint8_t> result;
  if (options.fastPath) {
    // An empty result means the scan could not be patched, so the coefficient rewrite below runs
    // instead.
    if (auto patched = PatchHuffmanScan(file, structure, spots, &local.changedBlocks)) {
      local.fastPath = true;
      result = std::move(*patched);
    }
  }
  if (!local.fastPath) result = RewriteJpegCoefficients(file, structure, spots, &local.changedBlocks);
  // report is optional and is written only once a result exists, so a refusal leaves it untouched.
  if (report) *report = local;
  return result;
}

}  // namespace glintmend
