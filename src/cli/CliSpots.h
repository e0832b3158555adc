#pragma once
#include <string>
#include <variant>
#include <vector>

#include "core/repair/SpotRepair.h"

namespace glintmend {

// The spots of --spot and --spots in command-line order, each spot file
// read in its turn. ESpotFileError for a spot file that cannot be read, is
// malformed or holds no spot.
std::vector<TSpot> CollectSpots(const std::vector<std::variant<TSpot, std::string>>& arguments);

}  // namespace glintmend
