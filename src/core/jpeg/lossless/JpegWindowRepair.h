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

}  // namespace glintmend
