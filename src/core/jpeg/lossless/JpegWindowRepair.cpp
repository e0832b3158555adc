#include "core/jpeg/lossless/JpegWindowRepair.h"

#include "core/repair/SpotRepair.h"
#include "core/jpeg/lossless/JpegRegionDecoder.h"

namespace glintmend {

std::vector<TChangedBlock> RepairInWindow(const TJpegFrame& frame, const TRepairGroup& group,
                                          TCoefficientWindow& window, std::span<const std::uint8_t> file) {
  const bool whole = group.window.column == 0 && group.window.row == 0 &&
                     group.window.columns == frame.IMcuColumns() && group.window.rows == frame.IMcuRows();
  TBitmap pixels = whole && !file.empty() ? DecodeWholePicture(frame, window, file)
                                           : DecodeCoefficientWindow(frame, window);
  const int x0 = group.window.column * frame.IMcuWidth(), y0 = group.window.row * frame.IMcuHeight();
  // The repair writes only within the squares: their old pixels are all of
  // `before` that differs from the repaired raster.
  const TSquarePixels before(group.squares, pixels, x0, y0);
  // The window holds every pixel the spots read that lies in the picture,
  // and its edges are the picture's wherever a spot reads past them, so
  // the spots see what they would see in the whole picture.
  std::vector<TSpot> moved;
  for (const TSpot& s : group.spots) moved.push_back({std::int16_t(s.X - x0), std::int16_t(s.Y - y0), s.W});
  RepairSpots(pixels, moved);
  return AddRepairDifference(frame, group.squares, before, pixels, window);
}

}  // namespace glintmend
