#pragma once
// The coefficient blocks of a rectangle of iMCUs, one grid per component:
// what the lossless repair decodes, repairs and changes.
#include <cstddef>
#include <vector>

#include "core/jpeg/lossless/JpegFrame.h"

namespace glintmend {

// A rectangle of iMCUs, in iMCU columns and rows.
struct TIMcuRect {
  int column = 0, row = 0, columns = 0, rows = 0;
  int Right() const { return column + columns; }
  int Bottom() const { return row + rows; }
  bool Intersects(const TIMcuRect& o) const {
    return column < o.Right() && o.column < Right() && row < o.Bottom() && o.row < Bottom();
  }
};

// One component's blocks inside the rectangle (those holding picture
// samples), each 64 coefficients in natural order, row by row.
struct TBlockGrid {
  int column0 = 0, row0 = 0, columns = 0, rows = 0;  // in blocks of the component
  std::vector<JCOEF> coefficients;

  bool Contains(int row, int column) const {
    return row >= row0 && row < row0 + rows && column >= column0 && column < column0 + columns;
  }
  JCOEF* Block(int row, int column) {
    return &coefficients[(std::size_t(row - row0) * std::size_t(columns) + std::size_t(column - column0)) * 64];
  }
  const JCOEF* Block(int row, int column) const {
    return &coefficients[(std::size_t(row - row0) * std::size_t(columns) + std::size_t(column - column0)) * 64];
  }
};

struct TCoefficientWindow {
  TIMcuRect area;
  std::vector<TBlockGrid> components;
};

// A window of zero blocks over the area. EOSError (ENOMEM) when it would
// hold more than the library's working-memory limit allows.
TCoefficientWindow MakeCoefficientWindow(const TJpegFrame& frame, const TIMcuRect& area);

// libjpeg's working-memory limit for the lossless repair, and the largest
// coefficient window it makes.
constexpr long kLosslessMemoryLimit = 1L << 30;

}  // namespace glintmend
