#include "settings/WindowPlacement.h"

#include <gtest/gtest.h>

#include <climits>

namespace glintmend {
namespace {

// A 1920 x 1080 screen whose bottom 40 rows are a panel; the layout's
// minimum is 300 x 200; the window is at the window system's 10, 20 with
// its designed 786 x 446.
TEST(PlaceWithin, KeepsGivenBoundsOnTheAvailableAreaAndAboveTheMinimum) {
  const TScreenRect available{0, 0, 1920, 1040};
  const TScreenRect current{10, 20, 786, 446};
  struct Case {
    const char* what;
    TWindowBounds given;
    TScreenRect expected;
  };
  const Case cases[] = {
      {"within: as given", {100, 80, 802, 484}, {100, 80, 802, 484}},
      {"only a size: the position stays", {{}, {}, 700, 400}, {10, 20, 700, 400}},
      {"only a position", {300, 200, {}, {}}, {300, 200, 786, 446}},
      {"the largest values", {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {0, 0, 1920, 1040}},
      {"the smallest values", {INT_MIN, INT_MIN, INT_MIN, INT_MIN}, {0, 0, 300, 200}},
      {"past the right and bottom edges", {1800, 1000, 400, 300}, {1520, 740, 400, 300}},
      {"left of and above the area", {-50, -30, 400, 300}, {0, 0, 400, 300}},
      {"below the minimum", {100, 100, 10, 0}, {100, 100, 300, 200}},
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceWithin(c.given, current, available, 300, 200), c.expected) << c.what;
}

TEST(PlaceWithin, AnAreaOffTheOriginOrSmallerThanTheMinimum) {
  // A second screen right of the first, with a panel on top.
  EXPECT_EQ(PlaceWithin({0, 0, 800, 600}, {}, {1920, 30, 1280, 994}, 300, 200), (TScreenRect{1920, 30, 800, 600}));
  // The minimum wins over the area; the top-left corner stays on it.
  EXPECT_EQ(PlaceWithin({500, 500, 100, 100}, {}, {0, 0, 640, 480}, 800, 600), (TScreenRect{0, 0, 800, 600}));
}

}  // namespace
}  // namespace glintmend
