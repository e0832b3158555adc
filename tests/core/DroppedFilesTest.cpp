#include <gtest/gtest.h>

#include <string>

#include "core/DroppedFiles.h"

namespace glintmend {
namespace {

TEST(DroppedFiles, OnlyBmpJpgAndJpegNamesBelongInTheList) {
  struct Case { std::string name; bool listed; };
  const Case cases[] = {
      {"/photos/A.JPG", true},
      {"/photos/b.Jpeg", true},
      {"/photos/c.bmp", true},
      {"/photos/d.png", false},
      {"/photos/e.tif", false},
      {"/photos/a.b.bmp", true},       // only the last dot counts
      {"/photos/x.jpe", false},
      {"/photos/x.", false},
      {"/photos/noextension", false},
      {"/photos/x.jpg ", false},
      {"/photos/x.jpgx", false},
      {"/photos/.jpg", true},           // a name that is all extension
      {"/photos/folder.jpg", true},     // a folder is listed like a file
      {"/photos/a.jpg/b", false},       // the dot belongs to a folder
      {"/photos/a.d/b", false},
      {"/photos/a.jpg\\b", false},      // "\\" is an ordinary character here
      {"C:\\photos\\a.JPEG", true},
      {"/photos/x.\xEF\xBD\x8A\xEF\xBD\x90\xEF\xBD\x87", false},  // full-width "ｊｐｇ"
      {"/photos/写真.BmP", true},
      {"", false},
      {std::string(5000, 'n') + ".jpg", true},  // no length limit
  };
  for (const Case& c : cases) EXPECT_EQ(IsListableImageName(c.name), c.listed) << c.name;
}

}  // namespace
}  // namespace glintmend
