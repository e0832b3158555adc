// Message texts with their arguments filled in.
#include <gtest/gtest.h>

#include "core/base/Errors.h"
#include "core/base/Messages.h"

namespace glintmend {
namespace {

// Each %n is replaced in one left-to-right pass, so the %2 inside the first argument is copied as
// text. A mark may repeat, and marks with no matching argument (%3, %0, a lone %) stay as written.
TEST(Messages, ArgumentsGoInOnePassAndMarksWithoutOneStay) {
  struct Case { const char* text; std::vector<std::string> arguments; std::string expected; };
  const Case cases[] = {
      {"ファイル %1 は開けません。 %2 ", {"a%2b", "x"}, "ファイル a%2b は開けません。 x "},
      {"%2 before %1", {"one", "two"}, "two before one"},
      {"%1%1", {"ab"}, "abab"},
      {"%3 and %0 and 100%", {"a"}, "%3 and %0 and 100%"},
      {"", {"a"}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatMessage(c.text, c.arguments), c.expected) << c.text;
}

// The error keeps the FileCreate id and two arguments, the path and the system text for the code,
// and what() is the message with both filled in; a plain Exception has no id and no arguments.
TEST(Messages, AnErrorKeepsItsIdAndArgumentsBesideItsText) {
  const EFCreateError error("/a/b.bmp", EACCES);
  EXPECT_EQ(error.Id(), TMessageId::FileCreate);
  EXPECT_EQ(error.Arguments(), (std::vector<std::string>{"/a/b.bmp", SystemErrorText(EACCES)}));
  EXPECT_EQ(std::string(error.what()), "ファイル \"/a/b.bmp\" を作成できません。" + SystemErrorText(EACCES));
  const Exception plain("text");
  EXPECT_EQ(plain.Id(), TMessageId::None);
  EXPECT_TRUE(plain.Arguments().empty());
}

}  // namespace
}  // namespace glintmend
