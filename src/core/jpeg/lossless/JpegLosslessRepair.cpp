/*
 * Repairs spots in a JPEG by reading its segment structure, refusing files with no scans or more
 * than kMaxScans, then trying the in-place entropy patches (single-scan Huffman first, then
 * progressive) and falling back to the full coefficient rewrite when options.fastPath is off or
 * neither patch applies. The vector-returning overload only wraps the one that writes into the
 * caller's buffer.
 */
#include "core/jpeg/lossless/JpegLosslessRepair.h"

#include "core/base/Errors.h"
#include "core/jpeg/lossless/JpegCoefficientRewrite.h"
#include "core/jpeg/lossless/JpegHuffmanScan.h"
#include "core/jpeg/lossless/JpegProgressivePatch.h"
#include "core/jpeg/JpegStructure.h"

namespace glintmend {

namespace {

// Real files have about ten scans; each one is a pass over the picture.
constexpr std::size_t kMaxScans = 500;

}  // namespace

void RepairJpegLosslessly(std::span<const std::uint8_t> file, std::span<const TSpot> spots,
                          std::vector<std::uint8_t>& out, TLosslessReport* report, TLosslessOptions options) {
  const TJpegStructure structure = ReadJpegStructure(file);
  if (structure.scans.empty()) throw ELosslessRefusal::MissingScans();
  if (structure.scans.size() > kMaxScans) throw ELosslessRefusal::Damaged();
  TLosslessReport local;
  // The progressive patch runs only when the Huffman patch declines, and neither runs when
  // options.fastPath is false.
  local.fastPath = options.fastPath && (PatchHuffmanScan(file, structure, spots, out, &local.changedBlocks) ||
                                        PatchProgressiveScans(file, structure, spots, out, &local.changedBlocks));
  if (!local.fastPath) RewriteJpegCoefficients(file, structure, spots, out, &local.changedBlocks);
  // The report is built in a local and copied only here, so a throw leaves the caller's report
  // untouched.
  if (report) *report = local;
}

std::vector<std::uint8_t> RepairJpegLosslessly(std::span<const std::uint8_t> file, std::span<const TSpot> spots,
                                               TLosslessReport* report, TLosslessOptions options) {
  std::vector<std::uint8_t> out;
  RepairJpegLosslessly(file, spots, out, report, options);
  return out;
}

}  // namespace glintmend
