#include "core/jpeg/lossless/JpegRepairPlan.h"

#include <algorithm>

namespace glintmend {

namespace {

TSpotRect Clipped(TSpotRect r, int width, int height) {
  return {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, width), std::min(r.bottom, height)};
}

TSpotRect Union(const TSpotRect& a, const TSpotRect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// The iMCUs holding `pixels`, grown by one on every side within the picture.
TIMcuRect WindowAround(const TJpegFrame& frame, const TSpotRect& pixels) {
  const int w = frame.IMcuWidth(), h = frame.IMcuHeight();
  const int left = std::max(pixels.left / w - 1, 0);
  const int top = std::max(pixels.top / h - 1, 0);
  const int right = std::min((pixels.right - 1) / w + 2, frame.IMcuColumns());
  const int bottom = std::min((pixels.bottom - 1) / h + 2, frame.IMcuRows());
  return {left, top, right - left, bottom - top};
}

struct TPending {
  std::vector<std::size_t> spots;  // indexes into the list
  TSpotRect reads;                // bounding box of what the spots read
  TIMcuRect window;
};

}  // namespace

std::vector<TRepairGroup> PlanRepairGroups(const TJpegFrame& frame, std::span<const TSpot> spots) {
  std::vector<TPending> pending;
  std::vector<TSpotRect> squares(spots.size());
  for (std::size_t i = 0; i < spots.size(); ++i) {
    const TSpot& s = spots[i];
    // The same half size RepairSpot takes; it repairs nothing when negative.
    const int half = s.W / 2;
    if (half < 0) continue;
    squares[i] = Clipped({s.X - half, s.Y - half, s.X + half + 1, s.Y + half + 1}, frame.width, frame.height);
    if (squares[i].Empty()) continue;
    TPending group{{i}, Clipped({s.X - half - 1, s.Y - half - 1, s.X + half + 2, s.Y + half + 2},
                                frame.width, frame.height), {}};
    group.window = WindowAround(frame, group.reads);
    // Take in every group whose window meets this one, until none does.
    for (bool merged = true; merged;) {
      merged = false;
      for (std::size_t g = 0; g < pending.size(); ++g) {
        if (!pending[g].window.Intersects(group.window)) continue;
        // The smaller list joins the larger: a long list grows by a spot at a time.
        if (pending[g].spots.size() > group.spots.size()) std::swap(pending[g].spots, group.spots);
        group.spots.insert(group.spots.end(), pending[g].spots.begin(), pending[g].spots.end());
        group.reads = Union(group.reads, pending[g].reads);
        group.window = WindowAround(frame, group.reads);
        pending.erase(pending.begin() + std::ptrdiff_t(g));
        merged = true;
        break;
      }
    }
    pending.push_back(std::move(group));
  }

  std::vector<TRepairGroup> groups;
  for (TPending& p : pending) {
    std::sort(p.spots.begin(), p.spots.end());
    TRepairGroup group;
    group.window = p.window;
    for (std::size_t i : p.spots) {
      group.spots.push_back(spots[i]);
      group.squares.push_back(squares[i]);
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

}  // namespace glintmend
