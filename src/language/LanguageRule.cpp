/*
 * Decides between the specified texts and English from the locale variables. ChooseLanguage first
 * picks the message locale and rejects C and POSIX, then walks the LANGUAGE candidates.
 * ProcessLanguageEnvironment only reads the four variables.
 */
#include "language/LanguageRule.h"

#include <cstdlib>
#include <string_view>

namespace glintmend {

namespace {

// "en_GB.UTF-8@euro" -> "en".
std::string_view LanguageOf(std::string_view locale) {
  // When no separator is found, substr keeps the whole text: "ja" stays "ja".
  return locale.substr(0, locale.find_first_of("_.@"));
}

bool IsCLocale(std::string_view locale) {
  // Only the encoding and modifier are cut, so "C.UTF-8" and "POSIX@x" count as C, but "C_X" does
  // not.
  const std::string_view name = locale.substr(0, locale.find_first_of(".@"));
  return name == "C" || name == "POSIX";
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable reads as empty, the same as an empty value.
  return value ? value : "";
}

}  // namespace

TLanguage ChooseLanguage(const TLanguageEnvironment& environment) {
  const std::string& locale = !environment.lcAll.empty()        ? environment.lcAll
                              : !environment.lcMessages.empty() ? environment.lcMessages
                                                                : environment.lang;
  // The C check comes before LANGUAGE, so LC_ALL="C.UTF-8" with LANGUAGE="en" still gives
  // Specified.
  if (locale.empty() || IsCLocale(locale)) return TLanguage::Specified;
  std::string_view candidates = environment.language.empty() ? std::string_view(locale)
                                                             : std::string_view(environment.language);
  while (!candidates.empty()) {
    const std::size_t end = candidates.find(':');
    const std::string_view language = LanguageOf(candidates.substr(0, end));
    if (language == "en") return TLanguage::English;
    // "ja" ends the search, so "ja:en" gives Specified and a later "en" never wins.
    if (language == "ja") return TLanguage::Specified;
    if (end == std::string_view::npos) break;
    // end + 1 skips the colon. An empty entry, as in "fr::en", yields an empty language and is
    // passed over.
    candidates.remove_prefix(end + 1);
  }
  return TLanguage::Specified;
}

TLanguageEnvironment ProcessLanguageEnvironment() {
  return {Variable("LC_ALL"), Variable("LC_MESSAGES"), Variable("LANG"), Variable("LANGUAGE")};
}

}  // namespace glintmend
