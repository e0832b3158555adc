#include "core/jpeg/lossless/JpegWindowRepair.h"

#include "core/repair/SpotRepair.h"
#include "core/jpeg/lossless/JpegRegionDecoder.h"

namespace glintmend {

namespace {

// Repairs the group's spots in `pixels`, the pixels of `area`, and adds the
// difference to the covered blocks.
std::vector<TChangedBlock> RepairPixels(const TJpegFrame& frame, const TRepairGroup& group, const TIMcuRect& area,
                                        TBitmap& pixels, const TBlockLookup& lookup) {
  const int x0 = area.column * frame.IMcuWidth(), y0 = area.row * frame.IMcuHeight();
  // The repair writes only within the squares: their old pixels are all of
  // the picture before it that differs from the repaired one.
  const TSquarePixels before(group.squares, pixels, x0, y0);
  // The window holds every pixel the spots read that lies in the picture,
  // and its edges are the picture's wherever a spot reads past them, so
  // the spots see what they would see in the whole picture.
  std::vector<TSpot> moved;
  moved.reserve(group.spots.size());
  for (const TSpot& s : group.spots) moved.push_back({std::int16_t(s.X - x0), std::int16_t(s.Y - y0), s.W});
  RepairSpots(pixels, moved);
  return AddRepairDifference(frame, group.squares, before, pixels, area, lookup);
}

}  // namespace

bool CoversPicture(const TJpegFrame& frame, const TIMcuRect& area) {
  return area.column == 0 && area.row == 0 && area.columns == frame.IMcuColumns() && area.rows == frame.IMcuRows();
}

std::vector<TChangedBlock> RepairInWindow(const TJpegFrame& frame, const TRepairGroup& group,
                                          TCoefficientWindow& window, std::span<const std::uint8_t> file) {
  const TBlockLookup lookup = [&window](int c, int row, int column) {
    TBlockGrid& grid = window.components[std::size_t(c)];
    return grid.Contains(row, column) ? grid.Block(row, column) : nullptr;
  };
  if (CoversPicture(frame, group.window) && !file.empty()) return RepairInPicture(frame, group, file, lookup);
  TBitmap pixels = DecodeCoefficientWindow(frame, window);
  return RepairPixels(frame, group, window.area, pixels, lookup);
}

std::vector<TChangedBlock> RepairInPicture(const TJpegFrame& frame, const TRepairGroup& group,
                                           std::span<const std::uint8_t> file, const TBlockLookup& lookup) {
  TBitmap pixels = DecodeWholePicture(frame, file);
  return RepairPixels(frame, group, {0, 0, frame.IMcuColumns(), frame.IMcuRows()}, pixels, lookup);
}

}  // namespace glintmend
