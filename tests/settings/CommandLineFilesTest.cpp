/*
 * Checks CommandLineFiles, which keeps, in argument order, only the arguments ending in .bmp, .jpg
 * or .jpeg in any case, and joins each relative one to the given folder. A lower-case x=1.bmp
 * therefore counts as a file, while Q=5.jpg does not.
 */
#include "settings/CommandLineFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glintmend {
namespace {

TEST(CommandLineFiles, ListsWhatADropWouldInOrderMadeAbsolute) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> files;
  };
  // Relative paths lose "." and doubled slashes but keep "..". Absolute paths stay exactly as
  // given, duplicates stay, and a trailing slash is dropped.
  const Case cases[] = {
      {{}, {}},
      {{"X=120", "Q=5.jpg", "T=1"}, {}},  // options, whatever their value
      {{"b.JPG", "/p/a.bmp", "c.jpeg"}, {"/home/u/b.JPG", "/p/a.bmp", "/home/u/c.jpeg"}},
      {{"x=1.bmp", "X", "-platform", "offscreen", "notes.txt", "d.png", "e.jpe", "f.", ""}, {"/home/u/x=1.bmp"}},
      {{"./a.bmp", "sub//./b.jpg", "../up.jpg", "/p/./c.bmp"},
       {"/home/u/a.bmp", "/home/u/sub/b.jpg", "/home/u/../up.jpg", "/p/./c.bmp"}},
      {{"same.bmp", "same.bmp"}, {"/home/u/same.bmp", "/home/u/same.bmp"}},
      {{"folder.jpg/"}, {"/home/u/folder.jpg"}},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandLineFiles(c.args, "/home/u"), c.files) << testing::PrintToString(c.args);
  EXPECT_EQ(CommandLineFiles({"a.bmp"}, "/"), std::vector<std::string>{"/a.bmp"});
}

}  // namespace
}  // namespace glintmend
