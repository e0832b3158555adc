#include <gtest/gtest.h>

#include "support/ScratchDir.h"
#include "settings/IniText.h"

namespace glintmend {
namespace {

using testing::AsBytes;

using namespace std::string_literals;

TIniText Parse(const std::string& bytes) { return ParseIniText(AsBytes(bytes)); }

std::string Format(const TIniText& text) {
  const std::vector<std::uint8_t> bytes = FormatIniText(text);
  return std::string(bytes.begin(), bytes.end());
}

// UTF-16 of an ASCII text.
std::string Utf16(const std::string& ascii, bool bigEndian) {
  std::string out;
  for (char c : ascii) {
    out += bigEndian ? '\0' : c;
    out += bigEndian ? c : '\0';
  }
  return out;
}

TEST(IniText, LoadingTidiesLinesAndSections) {
  struct Case { std::string file; std::vector<TIniSection> sections; };
  const Case cases[] = {
      {"", {}},
      {"[A]", {{"A", {}}}},
      {"[A]\r\nk=1\r\n", {{"A", {"k=1"}}}},
      {"[A]\rk=1\rj=2", {{"A", {"k=1", "j=2"}}}},
      {"[A]\nk=1\n\rj=2", {{"A", {"k=1", "j=2"}}}},  // LF then a lone CR: two line ends
      {"[A]\r\n\r\n\r\nk=1\r\n\r\n", {{"A", {"k=1"}}}},
      {"k=0\r\nloose\r\n[A]\r\nk=1", {{"A", {"k=1"}}}},  // nothing before the first section
      {"[A]\r\n; comment\r\n  ;indented comment\r\nk=1;not a comment", {{"A", {"k=1;not a comment"}}}},
      {"\t [ Pos ] \x01\r\n \tX\t=\t 5 \x1f", {{"Pos", {"X=5"}}}},
      {"[A]\r\n a = b = c \r\n=\r\n  = v\r\nk =\r\nplain text\r\n", {{"A", {"a=b = c", "=", "=v", "k=", "plain text"}}}},
      {"[]\r\n[ ]\r\n[a]b]\r\n[x\r\n", {{"", {}}, {"", {}}, {"a]b", {"[x"}}}},
      {"[A]\r\nk=1\r\n[a]\r\nk=2\r\n[A]\r\n", {{"A", {"k=1"}}, {"a", {"k=2"}}, {"A", {}}}},
      {"[A]\r\nk=1\0\r\nj=2"s, {{"A", {"k=1"}}}},  // a NUL ends the text
      {"[A]\r\nk=\xC3\xA9\xFF\r\n", {{"A", {"k=\xC3\xA9\xFF"}}}},  // bytes kept as they are
  };
  for (const Case& c : cases) {
    const TIniText text = Parse(c.file);
    EXPECT_EQ(text.Encoding, TIniEncoding::Plain);
    EXPECT_EQ(text.Sections, c.sections) << c.file;
  }
}

TEST(IniText, EncodingFollowsTheMarkAndIsWrittenBack) {
  const std::string body = "[A]\r\nk = 1\r\n";
  const std::string tidied = "[A]\r\nk=1\r\n\r\n";
  struct Case { std::string file; TIniEncoding encoding; std::string written; };
  const Case cases[] = {
      {body, TIniEncoding::Plain, tidied},
      {"\xEF\xBB\xBF" + body, TIniEncoding::Utf8, "\xEF\xBB\xBF" + tidied},
      {"\xFF\xFE" + Utf16(body, false), TIniEncoding::Utf16Le, "\xFF\xFE" + Utf16(tidied, false)},
      {"\xFE\xFF" + Utf16(body, true), TIniEncoding::Utf16Be, "\xFE\xFF" + Utf16(tidied, true)},
      {"\xFF\xFE" + Utf16(body, false) + "x", TIniEncoding::Utf16Le, "\xFF\xFE" + Utf16(tidied, false)},
      {"\xFF\xFE", TIniEncoding::Utf16Le, "\xFF\xFE"},
      {"\xEF\xBB", TIniEncoding::Plain, ""},
  };
  for (const Case& c : cases) {
    const TIniText text = Parse(c.file);
    EXPECT_EQ(text.Encoding, c.encoding);
    EXPECT_EQ(Format(text), c.written);
  }
}

TEST(IniText, Utf16TextSurvivesUnchanged) {
  // "[S]" CR LF "k=" é U+1F600 (a pair), an unpaired high and an unpaired
  // low surrogate, U+FFFF; NUL ends the text.
  const std::vector<std::uint16_t> units = {'[', 'S', ']', '\r', '\n', 'k', '=', 0xE9, 0xD83D, 0xDE00,
                                            0xD800, 'x', 0xDC00, 0xFFFF, '\r', '\n', '\r', '\n'};
  for (bool bigEndian : {false, true}) {
    std::string file = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (std::uint16_t u : units) {
      file += char(bigEndian ? u >> 8 : u & 0xFF);
      file += char(bigEndian ? u & 0xFF : u >> 8);
    }
    const TIniText text = Parse(file + "\0\0[T]\r\n"s);
    ASSERT_EQ(text.Sections.size(), 1u);
    EXPECT_EQ(text.Sections[0].Lines.at(0), "k=\xC3\xA9\xF0\x9F\x98\x80\xED\xA0\x80x\xED\xB0\x80\xEF\xBF\xBF");
    EXPECT_EQ(Format(text), file);
  }
}

TEST(IniText, KeyWritesUpdateTheLastOfANameInPlace) {
  TIniText text = Parse("[form]\r\nleft=1\r\nx\r\n[Pos]\r\nX=1\r\nx=2\r\nY=3\r\n[POS]\r\nY=4\r\n");
  SetIniValue(text, "Form", "Left", "300");   // spelled as the program writes it, in place
  SetIniValue(text, "Form", "Top", "80");     // appended to its section
  SetIniValue(text, "Pos", "Y", "5");         // in the last of two sections
  SetIniValue(text, "Pos", "X", "6");         // not in that last section: appended there
  SetIniValue(text, "Save", "Type", "-1");    // a new section at the end
  EXPECT_EQ(Format(text),
            "[form]\r\nLeft=300\r\nx\r\nTop=80\r\n\r\n"
            "[Pos]\r\nX=1\r\nx=2\r\nY=3\r\n\r\n"
            "[POS]\r\nY=5\r\nX=6\r\n\r\n"
            "[Save]\r\nType=-1\r\n\r\n");
  EXPECT_EQ(FindIniValue(text, "pos", "x"), "6");
  EXPECT_EQ(FindIniValue(text, "FORM", "x"), std::nullopt);  // a line without "=" is no key
  EXPECT_EQ(FindIniValue(text, "Area", "W"), std::nullopt);
}

}  // namespace
}  // namespace glintmend
