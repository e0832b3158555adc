#pragma once
// Changing the blocks under repaired pixels by the difference the repair
// made: the change of each component's samples goes through the forward
// DCT and the block's own quantisation table and is added to the block's
// coefficients, so the rest of the block keeps what it had.
#include <functional>
#include <span>
#include <vector>

#include "core/pixels/Raster.h"
#include "core/jpeg/lossless/JpegBlockWindow.h"
#include "core/jpeg/lossless/JpegRepairPlan.h"
#include "core/jpeg/lossless/JpegSquarePixels.h"

namespace glintmend {

struct TChangedBlock {
  int component = 0;
  int row = 0, column = 0;  // in blocks of the component
  friend bool operator==(const TChangedBlock&, const TChangedBlock&) = default;
};

// The blocks of each component that cover a pixel of the squares, at the
// component's sampling, iMCU by iMCU (row by row), and within an iMCU in
// component order, then row by row: the blocks that read the same pixels
// come together.
std::vector<TChangedBlock> CoveredBlocks(const TJpegFrame& frame, std::span<const TSpotRect> squares);

// Adds to every covered block of the window the quantised DCT of its
// samples' change from `before` (the squares' pixels as
// DecodeCoefficientWindow gave them) to `after` (the window's pixels,
// repaired within the squares and nowhere else). The change is taken in
// the file's colour space (YCbCr, RGB or grey), averaged over the pixels a
// subsampled sample stands for. Coefficients are kept within what baseline
// coding can carry. Returns the blocks whose coefficients changed, in the
// order of CoveredBlocks; a block whose change quantises to zero stays as
// it was.
std::vector<TChangedBlock> AddRepairDifference(const TJpegFrame& frame, std::span<const TSpotRect> squares,
                                               const TSquarePixels& before, const TBitmap& after,
                                               TCoefficientWindow& window);

// A block of coefficients by component, row and column (in blocks of the
// component), or null where there is none.
using TBlockLookup = std::function<JCOEF*(int component, int row, int column)>;

// The same for the pixels of `area`, reading and changing only the covered
// blocks, found by `lookup`.
std::vector<TChangedBlock> AddRepairDifference(const TJpegFrame& frame, std::span<const TSpotRect> squares,
                                               const TSquarePixels& before, const TBitmap& after,
                                               const TIMcuRect& area, const TBlockLookup& lookup);

}  // namespace glintmend
