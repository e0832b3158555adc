#pragma once
// Which parts of a JPEG picture a list of spot repairs touches: the spots
// fall into groups whose pixels interact, each with the iMCUs to decode for
// it, so that every group is repaired apart from the others and only those
// iMCUs are decoded.
#include <span>
#include <vector>

#include "core/repair/SpotRepair.h"
#include "core/jpeg/lossless/JpegBlockWindow.h"

namespace glintmend {

// Pixels [left, right) x [top, bottom).
struct TSpotRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return left >= right || top >= bottom; }
};

struct TRepairGroup {
  std::vector<TSpot> spots;          // in list order, picture coordinates
  std::vector<TSpotRect> squares;   // the pixels each spot overwrites, within the picture
  // The iMCUs that hold every pixel the spots read and write, and one more
  // iMCU on every side (within the picture): decoding them gives the inner
  // pixels exactly as the whole picture decodes them.
  TIMcuRect window;
};

// The groups of a spot list. Spots that overwrite no pixel of the picture
// are left out. The windows of different groups do not overlap, so no
// block belongs to two groups, and no spot of a group reads a pixel that
// another group writes.
std::vector<TRepairGroup> PlanRepairGroups(const TJpegFrame& frame, std::span<const TSpot> spots);

}  // namespace glintmend
