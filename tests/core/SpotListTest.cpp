/*
 * Tests the list of spots a user keeps. Spots added by hand are skipped only when equal in X, Y
 * and W. Found spots are merged in, but any within one pixel of a kept spot are dropped.
 * FormatSpotList and WriteSpotList save the list in the spot-file format that ReadSpotFile reads
 * back.
 */
#include "core/repair/SpotList.h"

#include <gtest/gtest.h>

#include "core/base/Errors.h"
#include "core/repair/SpotFile.h"
#include "support/ScratchDir.h"

namespace glintmend {
namespace {

using List = std::vector<TListedSpot>;

TListedSpot Found(std::int16_t x, std::int16_t y, std::int16_t w, int photos, int count, int score) {
  return {{x, y, w}, photos, count, score};
}

TEST(ListedSpots, AddingByHandSkipsOnlyAnEqualSpot) {
  List list;
  EXPECT_TRUE(AddListedSpot(list, {{100, 50, 5}}));
  EXPECT_FALSE(AddListedSpot(list, {{100, 50, 5}}));
  EXPECT_TRUE(AddListedSpot(list, {{100, 50, 7}})) << "another size is another repair";
  EXPECT_TRUE(AddListedSpot(list, {{101, 50, 5}}));
  EXPECT_EQ(SpotsOf(list), (std::vector<TSpot>{{100, 50, 5}, {100, 50, 7}, {101, 50, 5}}));
}

TEST(ListedSpots, FoundSpotsJoinInTheirOrderWithoutOnesWithin1Pixel) {
  List list{{{100, 50, 5}}, {{300, 300, 3}}};
  const List found{Found(10, 10, 3, 5, 6, 90), Found(101, 49, 3, 4, 6, 80),  // next to a listed one
                   Found(11, 11, 5, 3, 6, 60),                                // next to the first found
                   Found(12, 10, 3, 3, 6, 50), Found(298, 300, 3, 3, 6, 40)};
  // Trace: (10,10) joins. (101,49) is one pixel from (100,50) and (11,11) is one from the
  // just-joined (10,10), so both are dropped despite their other sizes. (12,10) and (298,300) are
  // two away and join, which gives 3.
  EXPECT_EQ(MergeFoundSpots(list, found), 3u);
  EXPECT_EQ(list, (List{{{100, 50, 5}}, {{300, 300, 3}}, found[0], found[3], found[4]}));
  EXPECT_EQ(MergeFoundSpots(list, found), 0u) << "finding again adds nothing";
}

TEST(ListedSpots, SavedListReadsBackAsTheCliWritesIt) {
  const List list{Found(10, 20, 3, 5, 6, 97), {{9999, 1, 99}}};
  // Found spots carry a comment with their photo counts and score, while spots added by hand carry
  // none.
  EXPECT_EQ(FormatSpotList(list), "X=10 Y=20 W=3  # in 5 of 6 photos, score 97\nX=9999 Y=1 W=99\n");
  testing::TScratchDir folder;
  const std::string path = folder / "spots.txt";
  // The old contents are longer than the new list, so reading back exactly the listed spots shows
  // no trailing old text survives.
  testing::WriteFile(path, "old contents, longer than the new ones will be ....................\n");
  WriteSpotList(path, list);
  EXPECT_EQ(ReadSpotFile(path), SpotsOf(list));
  EXPECT_EQ(ListedSpots(ReadSpotFile(path)), (List{{{10, 20, 3}}, {{9999, 1, 99}}}));
  EXPECT_THROW(WriteSpotList(folder / "no/such/folder/spots.txt", list), EFCreateError);
}

}  // namespace
}  // namespace glintmend
