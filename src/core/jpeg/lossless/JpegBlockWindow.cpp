/*
 * Builds a zero-filled coefficient window over an iMCU rectangle: each component's grid is the
 * rectangle scaled by its sampling factors and clipped to its blocks, and storage is allocated
 * only after the total passes the memory check.
 */
#include "core/jpeg/lossless/JpegBlockWindow.h"

#include <algorithm>
#include <cerrno>

#include "core/base/Errors.h"

namespace glintmend {

TCoefficientWindow MakeCoefficientWindow(const TJpegFrame& frame, const TIMcuRect& area) {
  TCoefficientWindow window;
  window.area = area;
  std::size_t blocks = 0;
  for (const TJpegComponent& c : frame.components) {
    TBlockGrid grid;
    grid.column0 = area.column * c.h;
    grid.row0 = area.row * c.v;
    // Clipped at the component's edge; max(0, …) leaves an empty grid when the area starts past
    // it. Example: column 2, columns 3, h 2, widthInBlocks 9 gives column0 4 and 5 columns.
    grid.columns = std::max(0, std::min(area.Right() * c.h, c.widthInBlocks) - grid.column0);
    grid.rows = std::max(0, std::min(area.Bottom() * c.v, c.heightInBlocks) - grid.row0);
    blocks += std::size_t(grid.columns) * std::size_t(grid.rows);
    window.components.push_back(std::move(grid));
  }
  // Checked before any grid is filled, and by division so the product cannot overflow.
  if (blocks > std::size_t(kLosslessMemoryLimit) / (64 * sizeof(JCOEF))) throw EOSError(ENOMEM);
  for (TBlockGrid& grid : window.components)
    grid.coefficients.assign(std::size_t(grid.columns) * std::size_t(grid.rows) * 64, 0);
  return window;
}

}  // namespace glintmend
