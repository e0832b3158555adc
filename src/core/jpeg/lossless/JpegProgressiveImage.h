#pragma once
// The coefficients of a progressive picture as its scans are read: for
// every block its DC and which AC coefficients are nonzero (what the next
// scans need to be read), and the whole 64 coefficients only of the blocks
// kept (those the repair looks at or codes again), so that reading past
// the others touches a few bytes of memory per block.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/jpeg/lossless/JpegFrame.h"
#include "core/jpeg/lossless/JpegZeroedArray.h"

namespace glintmend {

struct TProgressiveComponent {
  int columns = 0, rows = 0;  // blocks: every MCU's, past the picture's edges too
  TZeroedArray<std::uint64_t> nonzero;  // per block, bit k for AC coefficient k (zigzag order)
  TZeroedArray<JCOEF> dc;               // per block
  TZeroedArray<std::uint32_t> kept;     // per block, 1 + its index in `blocks`, or 0
  std::vector<JCOEF> blocks;            // the kept blocks, 64 coefficients each in natural order

  std::size_t Index(int row, int column) const { return std::size_t(row) * std::size_t(columns) + std::size_t(column); }
  bool Contains(int row, int column) const { return row >= 0 && row < rows && column >= 0 && column < columns; }
  bool Kept(int row, int column) const { return kept[Index(row, column)] != 0; }
  // A kept block.
  JCOEF* Block(int row, int column) { return &blocks[std::size_t(kept[Index(row, column)] - 1) * 64]; }
  const JCOEF* Block(int row, int column) const { return &blocks[std::size_t(kept[Index(row, column)] - 1) * 64]; }
  // Keeps a block from now on, its DC as read so far, its AC coefficients
  // zero (to be read by the scans to come).
  void Keep(int row, int column);
};

struct TProgressiveImage {
  std::vector<TProgressiveComponent> components;
};

// The frame's picture, no block kept yet. EOSError (ENOMEM) when its
// blocks, whole, would pass the library's working-memory limit.
TProgressiveImage MakeProgressiveImage(const TJpegFrame& frame);
// Keeps every block, before the scans are read.
void KeepAll(TProgressiveImage& image);

}  // namespace glintmend
