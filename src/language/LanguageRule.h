#pragma once
#include <string>

namespace glintmend {

// The languages the program speaks: the specified (Japanese) texts, or the
// English translation.
enum class TLanguage { Specified, English };

// The environment variables the choice reads; an empty value counts as
// unset, as it does for gettext.
struct TLanguageEnvironment {
  std::string lcAll;       // LC_ALL
  std::string lcMessages;  // LC_MESSAGES
  std::string lang;        // LANG
  std::string language;    // LANGUAGE, a colon-separated list
};

// The rule gettext follows: the message locale is LC_ALL, else LC_MESSAGES,
// else LANG. When it is unset, C or POSIX (any encoding), the specified
// texts, whatever LANGUAGE says. Otherwise the candidates are LANGUAGE's
// entries, or the locale alone when LANGUAGE is unset; the first whose
// language is en or ja decides, and none gives the specified texts.
TLanguage ChooseLanguage(const TLanguageEnvironment& environment);

// The variables of this process.
TLanguageEnvironment ProcessLanguageEnvironment();

}  // namespace glintmend
