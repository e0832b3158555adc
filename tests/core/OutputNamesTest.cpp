/*
 * Checks how save names are built from a source path. ChangeFileExt swaps everything from the last
 * dot of the final name part for the given suffix, or appends the suffix when that part has no
 * dot. MakeBmpSaveName and MakeJpgSaveName start from the source name plus an underscore and their
 * extension, then add an underscore while the candidate in the folder is a file or a link.
 * Directories count as free, case matters, and the source itself need not exist.
 */
#include "core/files/OutputNames.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/ScratchDir.h"

namespace glintmend {
namespace {

using testing::TScratchDir;
using testing::WriteFile;

TEST(ChangeFileExt, ReplacesTheExtensionOfTheNamePartOnly) {
  struct Case { const char* name; const char* expected; };
  const Case cases[] = {
      {"/a/b.jpeg", "/a/b_.bmp"},
      {"/a/b", "/a/b_.bmp"},
      {"/a.d/b", "/a.d/b_.bmp"},
      {"/a/b.tar.gz", "/a/b.tar_.bmp"},
      {"/a/b.", "/a/b_.bmp"},
      {"/a/.jpg", "/a/_.bmp"},
      {"/a/b_.bmp", "/a/b__.bmp"},
      {"/a/B.JPG", "/a/B_.bmp"},
      // "\" and ":" are ordinary characters of a name here.
      {"/a/b.c\\d", "/a/b_.bmp"},
      {"/a/b.c:d", "/a/b_.bmp"},
      {"/a\\b", "/a\\b_.bmp"},
      {"b.jpg", "b_.bmp"},
      {"", "_.bmp"},
  };
  // The suffix replaces the extension whatever its case, so B.JPG keeps its B but ends in _.bmp.
  for (const Case& c : cases) EXPECT_EQ(ChangeFileExt(c.name, "_.bmp"), c.expected) << c.name;
}

TEST(MakeSaveName, AddsAnUnderscoreForEveryTakenFileOfItsOwnKind) {
  TScratchDir dir;
  const std::string source = dir / "img.jpg";
  WriteFile(source, "x");
  EXPECT_EQ(MakeBmpSaveName(source), dir / "img_.bmp");

  WriteFile(dir / "img_.bmp", "");
  WriteFile(dir / "img__.bmp", "");
  EXPECT_EQ(MakeBmpSaveName(source), dir / "img___.bmp");
  EXPECT_EQ(MakeJpgSaveName(source), dir / "img_.jpg");

  // A taken name of the other case is another file on this file system.
  WriteFile(dir / "img_.JPG", "");
  // img_.JPG differs from img_.jpg by case alone, so it does not take the name.
  EXPECT_EQ(MakeJpgSaveName(source), dir / "img_.jpg");
  // The source itself need not exist.
  EXPECT_EQ(MakeBmpSaveName(dir / "gone.bmp"), dir / "gone_.bmp");
}

TEST(MakeSaveName, DirectoriesDoNotCountAsTaken) {
  TScratchDir dir;
  std::filesystem::create_directory(dir / "img_.bmp");
  EXPECT_EQ(MakeBmpSaveName(dir / "img.jpg"), dir / "img_.bmp");
}

TEST(MakeSaveName, LinksCountAsTakenWhateverTheyName) {
  TScratchDir dir;
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink(dir / "nowhere", dir / "img_.bmp");
  std::filesystem::create_symlink(dir / "folder", dir / "img__.bmp");
  EXPECT_EQ(MakeBmpSaveName(dir / "img.jpg"), dir / "img___.bmp");
}

TEST(MakeSaveName, LongRunsOfTakenNames) {
  TScratchDir dir;
  std::string taken = dir / "p";
  for (int i = 0; i < 200; ++i) {
    taken += '_';
    WriteFile(taken + ".jpg", "");
  }
  // Names p_ to p followed by 200 underscores are taken, so the answer has 201 underscores.
  EXPECT_EQ(MakeJpgSaveName(dir / "p.bmp"), taken + "_.jpg");
}

}  // namespace
}  // namespace glintmend
