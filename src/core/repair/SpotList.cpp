/*
 * Maintains the user's spot list. AddListedSpot refuses exact duplicates, and MergeFoundSpots
 * refuses found spots within one pixel of any listed one. The other functions turn the list into
 * plain spots for the repair, or into spot-file text that is written through TOutputFile.
 */
#include "core/repair/SpotList.h"

#include <algorithm>
#include <cstdlib>

#include "core/files/OutputFile.h"
#include "core/repair/SpotFile.h"

namespace glintmend {

bool NearSpot(const TSpot& a, const TSpot& b) noexcept {
  // W is ignored, so (10, 10, 5) and (11, 9, 15) count as near.
  return std::abs(a.X - b.X) <= 1 && std::abs(a.Y - b.Y) <= 1;
}

bool AddListedSpot(std::vector<TListedSpot>& list, const TListedSpot& spot) {
  // Only .spot is compared, not the counts or the score, so a found copy of a hand-added spot is
  // refused.
  if (std::any_of(list.begin(), list.end(), [&](const TListedSpot& s) { return s.spot == spot.spot; })) return false;
  list.push_back(spot);
  return true;
}

std::size_t MergeFoundSpots(std::vector<TListedSpot>& list, std::span<const TListedSpot> found) {
  const std::size_t before = list.size();
  for (const TListedSpot& f : found)
    if (std::none_of(list.begin(), list.end(), [&](const TListedSpot& s) { return NearSpot(s.spot, f.spot); }))
      list.push_back(f);
  // Nothing is ever removed, so the size difference is the number appended.
  return list.size() - before;
}

std::vector<TSpot> SpotsOf(std::span<const TListedSpot> list) {
  std::vector<TSpot> spots;
  spots.reserve(list.size());
  for (const TListedSpot& s : list) spots.push_back(s.spot);
  return spots;
}

std::vector<TListedSpot> ListedSpots(std::span<const TSpot> spots) {
  std::vector<TListedSpot> list;
  list.reserve(spots.size());
  // The counts stay zero, so Found() is false for every entry.
  for (const TSpot& s : spots) list.push_back({s});
  return list;
}

std::string FoundSpotComment(int photos, int photoCount, int score) {
  return "in " + std::to_string(photos) + " of " + std::to_string(photoCount) + " photos, score " +
         std::to_string(score);
}

std::string FormatSpotList(std::span<const TListedSpot> list) {
  std::string text;
  for (const TListedSpot& s : list)
    text += FormatSpotLine(s.spot, s.Found() ? FoundSpotComment(s.photos, s.photoCount, s.score) : std::string());
  return text;
}

void WriteSpotList(const std::string& path, std::span<const TListedSpot> list) {
  const std::string text = FormatSpotList(list);
  // The text is fully formatted before the file is opened, so a formatting failure leaves the file
  // untouched.
  TOutputFile file = TOutputFile::Replace(path);
  file.Write(text.data(), text.size());
  file.Commit();
}

}  // namespace glintmend
