/*
 * Flattens the --spot and --spots arguments into one spot list: each spot stays as given, and each
 * file name gives way to ReadSpotFile's spots at the same place.
 */
#include "cli/CliSpots.h"

#include "core/repair/SpotFile.h"

namespace glintmend {

std::vector<TSpot> CollectSpots(const std::vector<std::variant<TSpot, std::string>>& arguments) {
  std::vector<TSpot> spots;
  for (const auto& argument : arguments) {
    if (const TSpot* spot = std::get_if<TSpot>(&argument)) {
      spots.push_back(*spot);
    } else {
      const std::vector<TSpot> fromFile = ReadSpotFile(std::get<std::string>(argument));
      spots.insert(spots.end(), fromFile.begin(), fromFile.end());
    }
  }
  return spots;
}

}  // namespace glintmend
