/*
 * Checks the spot-file text format. ParseSpotText turns lines of X=, Y= and W= fields into spots,
 * and throws ESpotFileError naming the file and line on bad input. ReadSpotFile does the same for
 * a file on disk, FormatSpotLine writes lines that read back, and ParseSpotTriple reads the comma
 * form, returning nullopt when the text does not fit.
 */
#include "core/repair/SpotFile.h"

#include <gtest/gtest.h>

#include "support/ScratchDir.h"

namespace glintmend {
namespace {

using Spots = std::vector<TSpot>;

// Every tolerated layout appears once: leading bytes before the first comment, CRLF endings, blank
// and whitespace-only lines, indented and trailing comments with non-ASCII text, tabs between
// fields, leading zeros (0120 reads as 120) and a last line with no line end.
TEST(SpotFile, ReadsSpotLinesInOrderPastCommentsAndBlankLines) {
  const std::string text =
      "\xEF\xBB\xBF# hot pixels of the old body\r\n"
      "X=120 Y=80 W=3\r\n"
      "\r\n"
      "   \t\n"
      "  # indented comment\n"
      "X=9999\tY=1 \t W=99   # the corner, 日本語 too\n"
      "\tX=0120 Y=0080 W=005#tight comment\n"
      "X=1 Y=2 W=3";  // no line end at the end
  EXPECT_EQ(ParseSpotText(text, "a.txt"),
            (Spots{{120, 80, 3}, {9999, 1, 99}, {120, 80, 5}, {1, 2, 3}}));
}

TEST(SpotFile, MalformedLinesAndValuesOutOfRangeNameFileAndLine) {
  struct Case {
    std::string line;
    const char* message;
  };
  const std::string expected = "expected X=<x> Y=<y> W=<w>, optionally followed by # and a comment";
  // A null message means the generic format message is expected. Range errors quote the value as
  // written, so X=99999999999999999999 must be reported rather than overflow into range, and
  // Y=00000000000000010000 still counts as 10000.
  const Case cases[] = {
      {"X=1 Y=2", nullptr},
      {"Y=2 X=1 W=3", nullptr},
      {"x=1 y=2 w=3", nullptr},
      {"X=1,Y=2,W=3", nullptr},
      {"X=1Y=2 W=3", nullptr},
      {"X= 1 Y=2 W=3", nullptr},
      {"X=+1 Y=2 W=3", nullptr},
      {"X=0x10 Y=2 W=3", nullptr},
      {"X=1 Y=2 W=3 4", nullptr},
      {"X=1 Y=2 W=3\r\r", nullptr},
      {"X=1 Y=2 W=3 extra", nullptr},
      {"X=1 Y=2 W=3.5", nullptr},
      {std::string("X=1 Y=2 W=3\0", 12), nullptr},
      {"X=0 Y=2 W=3", "X=0 is out of range (1 to 9999)"},
      {"X=1 Y=10000 W=3", "Y=10000 is out of range (1 to 9999)"},
      {"X=1 Y=2 W=2", "W=2 is out of range (3 to 99)"},
      {"X=1 Y=2 W=100", "W=100 is out of range (3 to 99)"},
      {"X=99999999999999999999 Y=2 W=3", "X=99999999999999999999 is out of range (1 to 9999)"},
      {"X=1 Y=00000000000000010000 W=3", "Y=00000000000000010000 is out of range (1 to 9999)"},
  };
  for (const Case& c : cases) {
    // Each bad line is third, after a comment and a good spot, so a message starting with
    // dir/spots.txt:3: shows that comment lines are counted too.
    const std::string text = "# first\nX=5 Y=5 W=5\n" + c.line + "\nX=6 Y=6 W=6\n";
    try {
      ParseSpotText(text, "dir/spots.txt");
      ADD_FAILURE() << "accepted: " << c.line;
    } catch (const ESpotFileError& error) {
      const std::string message = error.what();
      EXPECT_EQ(message.rfind("dir/spots.txt:3: ", 0), 0u) << message;
      EXPECT_NE(message.find(c.message ? c.message : expected), std::string::npos) << message;
    }
  }
}

TEST(SpotFile, AFileWithoutSpotsIsAnError) {
  // Empty text, only line ends, only comments and whitespace, or only the leading bytes are all
  // treated as a file with no spot.
  for (const char* text : {"", "\n\n", "# only a comment\r\n   \n", "\xEF\xBB\xBF"}) {
    try {
      ParseSpotText(text, "empty.txt");
      ADD_FAILURE() << "accepted " << text;
    } catch (const ESpotFileError& error) {
      EXPECT_STREQ(error.what(), "no spot in empty.txt");
    }
  }
}

TEST(SpotFile, ReadsAFileAndNamesOneThatCannotBeRead) {
  testing::TScratchDir dir;
  testing::WriteFile(dir / "s.txt", "X=10 Y=20 W=7\n");
  EXPECT_EQ(ReadSpotFile(dir / "s.txt"), (Spots{{10, 20, 7}}));
  try {
    ReadSpotFile(dir / "missing.txt");
    ADD_FAILURE();
  } catch (const ESpotFileError& error) {
    // A read failure's message must start with the path followed by a colon.
    EXPECT_EQ(std::string(error.what()).rfind(dir / "missing.txt: ", 0), 0u) << error.what();
  }
}

TEST(SpotFile, WrittenLinesReadBack) {
  const Spots spots{{1, 1, 3}, {9999, 9999, 99}, {640, 480, 5}};
  std::string text;
  // Every line's comment holds a line break and X=1, so reading back exactly the three spots shows
  // a comment cannot start an extra spot line.
  for (const TSpot& spot : spots) text += FormatSpotLine(spot, "in 3 of 4 photos, score 80\nX=1");
  EXPECT_EQ(FormatSpotLine({640, 480, 5}), "X=640 Y=480 W=5\n");
  EXPECT_EQ(FormatSpotLine({640, 480, 5}, "c"), "X=640 Y=480 W=5  # c\n");
  EXPECT_EQ(ParseSpotText(text, "t"), spots);
}

TEST(SpotFile, SpotTriples) {
  EXPECT_EQ(ParseSpotTriple("120,80,3"), (TSpot{120, 80, 3}));
  EXPECT_EQ(ParseSpotTriple("9999,1,99"), (TSpot{9999, 1, 99}));
  for (const char* bad : {"", "1,2", "1,2,3,", "1,2,3,4", "0,2,3", "1,2,2", "1,2,100", " 1,2,3",
                          "1, 2,3", "1,2,3 ", "$10,2,3", "-1,2,3", "1;2;3", "X=1,2,3"})
    EXPECT_EQ(ParseSpotTriple(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace glintmend
