#pragma once
// One group of spots repaired in the coefficients of its window.
#include <cstdint>
#include <span>
#include <vector>

#include "core/jpeg/lossless/JpegBlockDelta.h"
#include "core/jpeg/lossless/JpegRepairPlan.h"

namespace glintmend {

// Decodes the window, repairs the group's spots in its pixels with
// RepairSpots and adds the difference to the covered blocks. Returns the
// blocks that changed. `file`, when given, is a file whose coefficients the
// window holds: a window over the whole picture is then decoded from it.
std::vector<TChangedBlock> RepairInWindow(const TJpegFrame& frame, const TRepairGroup& group,
                                          TCoefficientWindow& window, std::span<const std::uint8_t> file = {});

// Whether the iMCUs are all of the picture's.
bool CoversPicture(const TJpegFrame& frame, const TIMcuRect& area);

// RepairInWindow for a group whose window covers the picture, without a
// window: the pixels are decoded from `file`, a file of the frame, and only
// the covered blocks, found by `lookup` and holding the file's
// coefficients, are read and changed.
std::vector<TChangedBlock> RepairInPicture(const TJpegFrame& frame, const TRepairGroup& group,
                                           std::span<const std::uint8_t> file, const TBlockLookup& lookup);

}  // namespace glintmend
