// Which language the environment asks for, as gettext reads it.
#include <gtest/gtest.h>

#include "language/LanguageRule.h"

namespace glintmend {
namespace {

TEST(LanguageRule, FollowsTheMessageLocaleAndLanguageAsGettextDoes) {
  using enum TLanguage;
  struct Case {
    TLanguageEnvironment environment;  // LC_ALL, LC_MESSAGES, LANG, LANGUAGE
    TLanguage expected;
  };
  const Case cases[] = {
      {{"", "", "", ""}, Specified},                            // nothing set
      {{"", "", "", "en"}, Specified},                          // no locale: LANGUAGE is not read
      {{"", "", "C", "en"}, Specified},                         // C ignores LANGUAGE
      {{"C.UTF-8", "", "en_US.UTF-8", "en"}, Specified},        // LC_ALL wins, and C in any encoding
      {{"", "POSIX", "en_US.UTF-8", ""}, Specified},            // LC_MESSAGES before LANG
      {{"", "", "en_US.UTF-8", ""}, English},                   // the locale's own language
      {{"", "", "en_US.UTF-8", "en"}, English},
      {{"", "", "ja_JP.UTF-8", "en"}, English},                 // LANGUAGE before the locale
      {{"", "", "en_US.UTF-8", "ja"}, Specified},
      {{"", "", "de_DE.UTF-8", "fr:en_GB:ja"}, English},        // the first en or ja entry decides
      {{"", "", "de_DE.UTF-8", "fr:ja_JP:en"}, Specified},
      {{"", "", "en_US.UTF-8", "de:fr"}, Specified},            // no match: the locale is not tried
      {{"", "", "de_DE.UTF-8", ""}, Specified},
      {{"", "en_GB.UTF-8@euro", "C", ""}, English},
      {{"en_US", "ja_JP.UTF-8", "", ""}, English},
      {{"", "", "de_DE.UTF-8", "::en:"}, English},              // empty entries are passed by
      {{"", "", "eng_XX", "english:ENG"}, Specified},           // only the language part counts, exactly
  };
  for (const Case& c : cases) {
    const TLanguageEnvironment& e = c.environment;
    EXPECT_EQ(ChooseLanguage(e), c.expected)
        << "LC_ALL=" << e.lcAll << " LC_MESSAGES=" << e.lcMessages << " LANG=" << e.lang << " LANGUAGE=" << e.language;
  }
}

}  // namespace
}  // namespace glintmend
