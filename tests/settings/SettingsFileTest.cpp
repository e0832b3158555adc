/*
 * Drives ReadSettings and WriteSettings against TFakeWindow, whose log records each setter call,
 * using an ini file in a scratch folder. Reading logs the Form bounds the file gives, then
 * Maximized, ListHeight, the save type and Lossless, in that order whatever the file's order; the
 * parameters and spot list are read as well. Writing keeps the user's file in tidied form and
 * rewrites keys in place. It appends missing keys and the missing Form, Pos, Area, Jpeg and Save
 * sections in that order, and adds Options and Spots only when needed.
 */
#include <gtest/gtest.h>

#include "FakeWindow.h"
#include "support/ScratchDir.h"

namespace glintmend {
namespace {

using testing::TScratchDir;
using testing::WriteFile;
using testing::ReadFile;

// Left 100, Top 80, Width 802 and Height 484 come from the fake's NormalRect of 100, 80, 902, 564
// (902 minus 100, 564 minus 80), not from its left and top of 10 and 20.
const char* const kFirstFile =
    "[Form]\r\n"
    "Maximized=0\r\n"
    "Left=100\r\n"
    "Top=80\r\n"
    "Width=802\r\n"
    "Height=484\r\n"
    "ListHeight=124\r\n"
    "\r\n"
    "[Pos]\r\n"
    "X=50\r\n"
    "Y=50\r\n"
    "\r\n"
    "[Area]\r\n"
    "W=10\r\n"
    "\r\n"
    "[Jpeg]\r\n"
    "Q=90\r\n"
    "\r\n"
    "[Save]\r\n"
    "Type=0\r\n"
    "\r\n";

// Without a file, no bound and no Maximized reaches the window. ListHeight, the type and Lossless
// are still set, to their defaults of 124, 0 and 0.
TEST(Settings, NoFileLeavesEverythingAndTheFirstWriteLaysItOut) {
  TScratchDir folder;
  const std::string path = folder / "glintmend.ini";
  TFakeWindow window;
  ReadSettings(path, window);
  // The window system's placement stands: no bound is applied.
  EXPECT_EQ(window.log, (std::vector<std::string>{"ListHeight=124", "Type=0", "Lossless=0"}));
  EXPECT_FALSE(window.maximized);
  EXPECT_EQ(window.x.Position(), 50);
  EXPECT_EQ(window.q.Position(), 90);
  WriteSettings(path, window);
  EXPECT_EQ(ReadFile(path), kFirstFile);
}

// Bound and ListHeight values pass unchecked, Maximized=-1 counts as set, and Left=$10 is read as
// 16.
TEST(Settings, ReadsInOrderWithTheTargetsOwnRules) {
  TScratchDir folder;
  const std::string path = folder / "glintmend.ini";
  WriteFile(path,
            "[Save]\r\nType=1\r\n"
            "[Jpeg]\r\nQ=0\r\n"
            "[Area]\r\nW=200\r\n"
            "[Pos]\r\nY=40000\r\nX=70000\r\n"
            "[Form]\r\nListHeight=-5\r\nMaximized=-1\r\nHeight=300\r\nWidth=400\r\nTop=-20\r\nLeft=$10\r\n");
  TFakeWindow window;
  ReadSettings(path, window);
  EXPECT_EQ(window.log, (std::vector<std::string>{"Left=16", "Top=-20", "Width=400", "Height=300",
                                                  "Maximized=1", "ListHeight=-5", "Type=1", "Lossless=0"}));
  // The expected values fit keeping the low 16 bits as a signed number and then clamping to the
  // range. 70000 gives 4464, 40000 gives -25536 and so 1, W=200 gives 99, and Q=0 gives 1.
  EXPECT_EQ(window.x.Position(), 4464);
  EXPECT_EQ(window.y.Position(), 1);
  EXPECT_EQ(window.w.Position(), 99);
  EXPECT_EQ(window.q.Position(), 1);
}

// A bound whose text is empty or fails the integer rule is skipped while the others still apply.
// Height=0 is passed on, and -0 reads as 0.
TEST(Settings, OnlyTheBoundsTheFileGivesAreApplied) {
  struct Case { std::string form; std::vector<std::string> log; };
  const Case cases[] = {
      {"Width=700\r\nHeight=0", {"Width=700", "Height=0"}},
      {"Top=5", {"Top=5"}},
      {"Left=20px\r\nTop=\r\nWidth=$1F4", {"Width=500"}},
      {"Left=0\r\nTop=-0", {"Left=0", "Top=0"}},
      {"Maximized=1", {"Maximized=1"}},
  };
  for (const Case& c : cases) {
    TScratchDir folder;
    const std::string path = folder / "glintmend.ini";
    WriteFile(path, "[Form]\r\n" + c.form + "\r\n");
    TFakeWindow window;
    ReadSettings(path, window);
    std::vector<std::string> expected = c.log;
    expected.insert(expected.end(), {"ListHeight=124", "Type=0", "Lossless=0"});
    EXPECT_EQ(window.log, expected) << c.form;
  }
}

// Maximized is true for any nonzero integer and false for a text that is no integer. Type=5 and
// Type=-1 both end at -1, while Type=Jpeg falls back to 0.
TEST(Settings, ValueTextsFollowTheIntegerRule) {
  struct Case { std::string lines; int x; bool maximized; int type; };
  const Case cases[] = {
      {"[Pos]\r\nX=0x20", 32, false, 0},
      {"[Pos]\r\nX=$20", 32, false, 0},
      {"[Pos]\r\nX=20px", 50, false, 0},
      {"[Pos]\r\nX=", 50, false, 0},
      {"[pos]\r\n x = 77 ", 77, false, 0},
      {"[Pos]\r\nX=1\r\n[POS]\r\nX=2", 2, false, 0},
      {"[Form]\r\nMaximized=2", 50, true, 0},
      {"[Form]\r\nMaximized=-1", 50, true, 0},
      {"[Form]\r\nMaximized=yes", 50, false, 0},
      {"[Form]\r\nMaximized=0", 50, false, 0},
      {"[Save]\r\nType=5", 50, false, -1},
      {"[Save]\r\nType=-1", 50, false, -1},
      {"[Save]\r\nType=Jpeg", 50, false, 0},
  };
  TScratchDir folder;
  const std::string path = folder / "glintmend.ini";
  for (const Case& c : cases) {
    WriteFile(path, c.lines);
    TFakeWindow window;
    ReadSettings(path, window);
    EXPECT_EQ(window.x.Position(), c.x) << c.lines;
    EXPECT_EQ(window.maximized, c.maximized) << c.lines;
    EXPECT_EQ(window.type, c.type) << c.lines;
  }
}

// Comments and blank lines are dropped, lines are trimmed, and unknown keys and raw bytes are
// kept. Existing keys get the program's spelling in place, and missing keys follow at the
// section's end in the usual order. With two Pos sections, only the last is written to.
TEST(Settings, WritingKeepsTheUsersFileInTidiedForm) {
  const std::string rest =
      "[Pos]\r\nX=50\r\nY=50\r\n\r\n[Area]\r\nW=10\r\n\r\n[Jpeg]\r\nQ=90\r\n\r\n[Save]\r\nType=0\r\n\r\n";
  const std::string form =
      "Maximized=0\r\nLeft=100\r\nTop=80\r\nWidth=802\r\nHeight=484\r\nListHeight=124\r\n\r\n";
  struct Case { std::string before; std::string after; };
  const Case cases[] = {
      {"[form]\r\nleft = 300\r\n",
       "[form]\r\nLeft=100\r\nMaximized=0\r\nTop=80\r\nWidth=802\r\nHeight=484\r\nListHeight=124\r\n\r\n" + rest},
      {"; mine\r\n\r\n[Mine]\r\n a = 1 \r\n; note\r\n\r\n\r\nloose\r\n[Form]\r\nListHeight=1\r\nExtra=x\r\n",
       "[Mine]\r\na=1\r\nloose\r\n\r\n"
       "[Form]\r\nListHeight=124\r\nExtra=x\r\nMaximized=0\r\nLeft=100\r\nTop=80\r\nWidth=802\r\nHeight=484\r\n\r\n" +
           rest},
      {"[Pos]\r\nX=1\r\n[Pos]\r\nY=2\r\n",
       "[Pos]\r\nX=1\r\n\r\n[Pos]\r\nY=50\r\nX=50\r\n\r\n[Form]\r\n" + form +
           "[Area]\r\nW=10\r\n\r\n[Jpeg]\r\nQ=90\r\n\r\n[Save]\r\nType=0\r\n\r\n"},
      {"[Save]\r\nType=1\r\n[Jpeg]\r\nQ=1\r\n",
       "[Save]\r\nType=0\r\n\r\n[Jpeg]\r\nQ=90\r\n\r\n[Form]\r\n" + form +
           "[Pos]\r\nX=50\r\nY=50\r\n\r\n[Area]\r\nW=10\r\n\r\n"},
      {"[Form]\r\nname=caf\xC3\xA9\xFF\r\n",
       "[Form]\r\nname=caf\xC3\xA9\xFF\r\n" + form + rest},
  };
  TScratchDir folder;
  const std::string path = folder / "glintmend.ini";
  for (const Case& c : cases) {
    WriteFile(path, c.before);
    TFakeWindow window;
    WriteSettings(path, window);
    EXPECT_EQ(ReadFile(path), c.after) << c.before;
  }
}

// A file that starts with a UTF-16 mark is written back in the same byte order with its mark, with
// its own section first and the standard sections after it.
TEST(Settings, Utf16FileIsWrittenBackAsSuch) {
  const auto utf16 = [](const std::string& ascii, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
      out += bigEndian ? '\0' : c;
      out += bigEndian ? c : '\0';
    }
    return out;
  };
  TScratchDir folder;
  const std::string path = folder / "glintmend.ini";
  for (bool bigEndian : {false, true}) {
    WriteFile(path, utf16("[Mine]\r\nk = v\r\n", bigEndian));
    TFakeWindow window;
    WriteSettings(path, window);
    EXPECT_EQ(ReadFile(path), utf16(std::string("[Mine]\r\nk=v\r\n\r\n") + kFirstFile, bigEndian));
  }
}

// A maximized window stores its normal rectangle: -40, 30, 760, 630 gives Left -40, Top 30, Width
// 800 and Height 600. X is written as 1234 from the typed text "1,234".
TEST(Settings, StoresTheCurrentStateAndReadsItBack) {
  TScratchDir folder;
  const std::string path = folder / "glintmend.ini";
  TFakeWindow window;
  window.maximized = true;
  window.left = 0, window.top = 0, window.width = 1920, window.height = 1080;
  window.normal = {-40, 30, 760, 630};
  window.listHeight = 200;
  window.x.SetText("1,234");  // typed, not yet taken
  window.y.SetPosition(7);
  window.w.SetPosition(99);
  window.q.SetPosition(1);
  window.type = -1;
  WriteSettings(path, window);
  EXPECT_EQ(ReadFile(path),
            "[Form]\r\nMaximized=1\r\nLeft=-40\r\nTop=30\r\nWidth=800\r\nHeight=600\r\nListHeight=200\r\n\r\n"
            "[Pos]\r\nX=1234\r\nY=7\r\n\r\n[Area]\r\nW=99\r\n\r\n[Jpeg]\r\nQ=1\r\n\r\n[Save]\r\nType=-1\r\n\r\n");

  // Reading the file back logs the bounds before Maximized, so the normal rectangle is set first
  // and then the window is maximized.
  TFakeWindow next;
  ReadSettings(path, next);
  EXPECT_EQ(next.log, (std::vector<std::string>{"Left=-40", "Top=30", "Width=800", "Height=600", "Maximized=1",
                                                "ListHeight=200", "Type=-1", "Lossless=0"}));
  EXPECT_EQ(next.x.Position(), 1234);
  EXPECT_EQ(next.y.Position(), 7);
  EXPECT_EQ(next.w.Position(), 99);
  EXPECT_EQ(next.q.Position(), 1);
  EXPECT_EQ(next.type, -1);
}

// The lossless option is stored once checked; unchecked, only where the
// key already is, so a file that never had it keeps its lines.
TEST(Settings, LosslessIsStoredOnceCheckedAndReadBack) {
  struct Case { const char* before; bool checked; const char* after; bool readBack; };
  const Case cases[] = {
      {"", false, "", false},
      {"", true, "[Options]\r\nLossless=1\r\n\r\n", true},
      {"[Options]\r\nLossless=1\r\n", false, "[Options]\r\nLossless=0\r\n\r\n", false},
      {"[options]\r\nlossless=yes\r\n", false, "[options]\r\nLossless=0\r\n\r\n", false},
      {"[Options]\r\nOther=3\r\n", false, "[Options]\r\nOther=3\r\n\r\n", false},
  };
  for (const Case& c : cases) {
    TScratchDir folder;
    const std::string path = folder / "glintmend.ini";
    if (*c.before) WriteFile(path, c.before);
    TFakeWindow window;
    window.lossless = c.checked;
    WriteSettings(path, window);
    // A section the file had stays in its place, before those written anew.
    const std::string expected = *c.before ? c.after + std::string(kFirstFile) : kFirstFile + std::string(c.after);
    EXPECT_EQ(ReadFile(path), expected) << c.before << c.checked;
    TFakeWindow next;
    ReadSettings(path, next);
    EXPECT_EQ(next.lossless, c.readBack) << c.before << c.checked;
  }
  TScratchDir folder;
  const std::string path = folder / "glintmend.ini";
  // Any integer other than 0 reads as checked, and a text that is no integer, such as yes, reads
  // as unchecked.
  for (const char* value : {"2", "-1", "yes", "0"}) {
    WriteFile(path, std::string("[Options]\r\nLossless=") + value + "\r\n");
    TFakeWindow window;
    ReadSettings(path, window);
    EXPECT_EQ(window.lossless, std::string(value) != "yes" && std::string(value) != "0") << value;
  }
}

// The spot list is written whole, after every other section, while it
// holds a spot or the file has its section.
TEST(Settings, SpotListIsStoredWholeAndReadBack) {
  // Each spot is written as SpotN=x,y,w counting from 1, with Count before the spots and the
  // panel's Width after them. The section keeps the file's spelling of its name, but its keys are
  // rewritten.
  struct Case { const char* before; std::vector<TSpot> spots; const char* after; };
  const Case cases[] = {
      {"", {}, ""},
      {"", {{120, 80, 3}, {9999, 1, 99}, {5, 6, 7}},
       "[Spots]\r\nCount=3\r\nSpot1=120,80,3\r\nSpot2=9999,1,99\r\nSpot3=5,6,7\r\nWidth=180\r\n\r\n"},
      // A shorter list leaves nothing of the longer one, hand-made keys included.
      {"[spots]\r\ncount=3\r\nSpot1=1,1,3\r\nSpot2=2,2,3\r\nSpot3=3,3,3\r\nMine=1\r\n", {{4, 4, 5}},
       "[spots]\r\nCount=1\r\nSpot1=4,4,5\r\nWidth=180\r\n\r\n"},
      {"[Spots]\r\nCount=1\r\nSpot1=1,1,3\r\n", {}, "[Spots]\r\nCount=0\r\nWidth=180\r\n\r\n"},
  };
  for (const Case& c : cases) {
    TScratchDir folder;
    const std::string path = folder / "glintmend.ini";
    if (*c.before) WriteFile(path, c.before);
    TFakeWindow window;
    window.spots->spots = c.spots;
    WriteSettings(path, window);
    const std::string expected = *c.before ? c.after + std::string(kFirstFile) : kFirstFile + std::string(c.after);
    EXPECT_EQ(ReadFile(path), expected) << c.before;
    TFakeWindow next;
    // Zeroing the width first shows whether the read found a section, since it comes back as 180
    // only when the file has a Spots section.
    next.spots->width = 0;
    ReadSettings(path, next);
    EXPECT_EQ(next.spots, (TStoredSpots{c.spots, *c.after || *c.before ? 180 : 0})) << c.before;
  }
}

TEST(Settings, MalformedSpotEntriesAreSkipped) {
  TScratchDir folder;
  const std::string path = folder / "glintmend.ini";
  // Spot2 has two fields, Spot3 has an x of 0, Spot4 has a w of 100, Spot5 has no integers and
  // Spot6 has a blank after 7. Spot9 is absent and Spot10 lies past Count=9. So only Spot1, spot7
  // and the second Spot8 remain, and the invalid Width leaves 180.
  WriteFile(path,
            "[Spots]\r\nCount=9\r\nSpot1=10,20,3\r\nSpot2=10,20\r\nSpot3=0,5,5\r\nSpot4=5,5,100\r\n"
            "Spot5=a,b,c\r\nSpot6= 7 ,8,9\r\nspot7=30,40,5\r\nSpot8=1,1,3\r\nSpot8=2,2,3\r\n"
            "Spot10=50,50,5\r\nWidth=wide\r\n");
  TFakeWindow window;
  ReadSettings(path, window);
  EXPECT_EQ(window.spots, (TStoredSpots{{{10, 20, 3}, {30, 40, 5}, {2, 2, 3}}, 180}))
      << "past Count and malformed entries skipped, keys in any case, the last of a key counting";

  // A count far beyond the lines is read as quickly as the lines.
  WriteFile(path, "[Spots]\r\nCount=2147483647\r\nSpot2=3,4,5\r\nWidth=300\r\n");
  ReadSettings(path, window);
  EXPECT_EQ(window.spots, (TStoredSpots{{{3, 4, 5}}, 300}));
  // A Count that is negative, is no integer or is empty yields an empty list, even though Spot1 is
  // present.
  for (const char* count : {"-1", "x", ""}) {
    WriteFile(path, std::string("[Spots]\r\nCount=") + count + "\r\nSpot1=3,4,5\r\n");
    ReadSettings(path, window);
    EXPECT_TRUE(window.spots->spots.empty()) << count;
  }

  // A target that keeps no list leaves the section alone.
  const std::string kept = "[Spots]\r\nCount=1\r\nSpot1=3,4,5\r\nWidth=300\r\n\r\n";
  WriteFile(path, kept);
  TFakeWindow without;
  without.spots.reset();
  // With no list, the log has no Spots entry, and the write keeps the section as it was, ahead of
  // the standard sections.
  ReadSettings(path, without);
  EXPECT_EQ(without.log, (std::vector<std::string>{"ListHeight=124", "Type=0", "Lossless=0"}));
  WriteSettings(path, without);
  EXPECT_EQ(ReadFile(path), kept + kFirstFile);
}

// The two folders above the file do not exist yet, and the write must still produce the first
// layout there.
TEST(Settings, WritingCreatesTheMissingFolder) {
  TScratchDir folder;
  const std::string path = folder / "config/glintmend/glintmend.ini";
  TFakeWindow window;
  WriteSettings(path, window);
  EXPECT_EQ(ReadFile(path), kFirstFile);
}

}  // namespace
}  // namespace glintmend
