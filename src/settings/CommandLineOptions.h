#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "settings/ParameterControls.h"

namespace glintmend {

// Applies the options among args (argv[1..], the program's own path left
// out) in order: "X=n", "Y=n", "W=n", "T=n", "Q=n", with the exact upper-case
// letter and n read by StrToIntDef.
//   X, Y, W: the default is the current position; n is applied only within
//            the parameter's own Min()..Max().
//   T:       default 0, applied within 0..1 (so "T=jpeg" selects Bitmap).
//   Q:       default 0, applied within 1..100.
// The last valid option of a letter wins; every other argument is ignored.
// Never fails, reports nothing.
void ApplyCommandLineOptions(const std::vector<std::string>& args, TParameterControls& controls);

// Whether an argument has the form of an option: at least three characters,
// the first of them "X", "Y", "W", "T" or "Q" and the second "=" (whatever
// its value text).
bool IsCommandLineOption(std::string_view arg) noexcept;

}  // namespace glintmend
