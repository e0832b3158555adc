#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "core/repair/SpotRepair.h"

namespace glintmend {

// A spot of the list a user builds: added by hand, read from a spot file, or
// found in photos, in which case it keeps how certain the finding was.
struct TListedSpot {
  TSpot spot;
  int photos = 0;      // photos that show it; 0 for a spot not found
  int photoCount = 0;  // photos looked at
  int score = 0;       // 0 to 100
  bool Found() const noexcept { return photoCount > 0; }
  friend bool operator==(const TListedSpot&, const TListedSpot&) = default;
};

// Two centres at most 1 pixel apart each way: one defect, found twice.
bool NearSpot(const TSpot& a, const TSpot& b) noexcept;

// Appends `spot` unless the list holds it already (equal X, Y and W).
// True when it was added.
bool AddListedSpot(std::vector<TListedSpot>& list, const TListedSpot& spot);

// Appends, in the order given (most certain first), the found spots whose
// centre is not near one already listed or added before. Returns how many
// were added.
std::size_t MergeFoundSpots(std::vector<TListedSpot>& list, std::span<const TListedSpot> found);

// The spots alone, in list order, as the repair takes them.
std::vector<TSpot> SpotsOf(std::span<const TListedSpot> list);
// Spots read from a file or the settings: none of them found.
std::vector<TListedSpot> ListedSpots(std::span<const TSpot> spots);

// "in k of n photos, score s": what a spot file says of a found spot.
std::string FoundSpotComment(int photos, int photoCount, int score);

// The list as a spot file: one line per spot in order, a found spot's with
// its comment.
std::string FormatSpotList(std::span<const TListedSpot> list);

// FormatSpotList into the file at `path`, which it replaces only once
// complete (EFCreateError, EWriteError; the old file kept on failure).
void WriteSpotList(const std::string& path, std::span<const TListedSpot> list);

}  // namespace glintmend
