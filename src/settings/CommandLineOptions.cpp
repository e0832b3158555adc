/*
 * Reads the X, Y, W, T and Q options from the arguments into the parameter controls.
 * IsCommandLineOption is also what CommandLineFiles uses to skip options, so both agree on which
 * arguments are options.
 */
#include "settings/CommandLineOptions.h"

#include <string_view>

#include "settings/IntegerText.h"

namespace glintmend {

namespace {

void ApplySpinOption(std::string_view value, TSpinParameter& parameter) {
  // The current position is the default, so unreadable text such as "W=abc" leaves the position
  // unchanged; an out-of-range number is dropped too.
  const std::int32_t v = StrToIntDef(value, parameter.Position());
  if (v >= parameter.Min() && v <= parameter.Max()) parameter.SetPosition(v);
}

}  // namespace

bool IsCommandLineOption(std::string_view arg) noexcept {
  // "X=" plus at least one more character: in UTF-8 as in UTF-16 the
  // length is then at least 3.
  return arg.size() >= 3 && arg[1] == '=' &&
         std::string_view("XYWTQ").find(arg[0]) != std::string_view::npos;
}

void ApplyCommandLineOptions(const std::vector<std::string>& args, TParameterControls& controls) {
  for (const std::string& arg : args) {
    if (!IsCommandLineOption(arg)) continue;
    // Skips the letter and "="; IsCommandLineOption guarantees that at least one character
    // remains.
    const std::string_view value = std::string_view(arg).substr(2);
    switch (arg[0]) {
      case 'X': ApplySpinOption(value, controls.X); break;
      case 'Y': ApplySpinOption(value, controls.Y); break;
      case 'W': ApplySpinOption(value, controls.W); break;
      case 'T': {
        // With 0 as the default, unreadable text selects index 0 instead of keeping the current
        // index.
        const std::int32_t v = StrToIntDef(value, 0);
        if (v >= 0 && v <= 1) controls.SetSaveTypeIndex(v);
        break;
      }
      case 'Q': {
        // The default 0 lies outside 1..100, so unreadable text leaves Q unchanged.
        const std::int32_t v = StrToIntDef(value, 0);
        if (v >= 1 && v <= 100) controls.Q.SetPosition(v);
        break;
      }
      default: break;
    }
  }
}

}  // namespace glintmend
