/*
 * Builds and fills the sparse store of a progressive picture. MakeProgressiveImage sizes each
 * component's per-block arrays from the frame's iMCU grid, Keep gives one block a full
 * 64-coefficient slot on demand, and KeepAll gives every block one. Both seed a new slot with the
 * DC read so far.
 */
#include "core/jpeg/lossless/JpegProgressiveImage.h"

#include <cerrno>

#include "core/base/Errors.h"
#include "core/jpeg/lossless/JpegBlockWindow.h"

namespace glintmend {

void TProgressiveComponent::Keep(int row, int column) {
  std::uint32_t& slot = kept[Index(row, column)];
  // Already kept: repeat calls change nothing.
  if (slot != 0) return;
  // The grown size is checked against the limit before resizing.
  if ((blocks.size() + 64) * sizeof(JCOEF) > std::size_t(kLosslessMemoryLimit)) throw EOSError(ENOMEM);
  blocks.resize(blocks.size() + 64, 0);
  blocks[blocks.size() - 64] = dc[Index(row, column)];
  // Stores 1 plus the block's index in `blocks`; the first kept block leaves 64 coefficients, so
  // slot becomes 1.
  slot = std::uint32_t(blocks.size() / 64);
}

TProgressiveImage MakeProgressiveImage(const TJpegFrame& frame) {
  TProgressiveImage image;
  std::size_t blocks = 0;
  for (const TJpegComponent& c : frame.components) {
    TProgressiveComponent component;
    // Padded to whole iMCUs, so blocks past the picture's edges get entries too.
    component.columns = frame.IMcuColumns() * c.h;
    component.rows = frame.IMcuRows() * c.v;
    blocks += std::size_t(component.columns) * std::size_t(component.rows);
    image.components.push_back(std::move(component));
  }
  // Whole blocks held to the limit, as the coefficient rewrite would hold
  // them, though only a few bytes of each are kept here.
  if (blocks > std::size_t(kLosslessMemoryLimit) / (64 * sizeof(JCOEF))) throw EOSError(ENOMEM);
  for (TProgressiveComponent& c : image.components) {
    const std::size_t count = std::size_t(c.columns) * std::size_t(c.rows);
    c.nonzero = TZeroedArray<std::uint64_t>(count);
    c.dc = TZeroedArray<JCOEF>(count);
    c.kept = TZeroedArray<std::uint32_t>(count);
  }
  return image;
}

void KeepAll(TProgressiveImage& image) {
  for (TProgressiveComponent& c : image.components) {
    // Replaces any blocks kept earlier, discarding their coefficients.
    c.blocks.assign(c.kept.size() * 64, 0);
    for (std::size_t i = 0; i < c.kept.size(); ++i) {
      c.kept[i] = std::uint32_t(i + 1);
      c.blocks[i * 64] = c.dc[i];
    }
  }
}

}  // namespace glintmend
