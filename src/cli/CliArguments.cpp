#include "cli/CliArguments.h"

#include "settings/CommandLineOptions.h"

namespace glintmend {

namespace {

// A decimal number from 1 to kMaxJobs, or 0.
unsigned ParseJobs(const std::string& text) {
  if (text.empty() || text.size() > 4) return 0;
  unsigned n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + unsigned(c - '0');
  }
  return n <= kMaxJobs ? n : 0;
}

}  // namespace

TCliArguments ParseCliArguments(const std::vector<std::string>& args) {
  TCliArguments result;
  bool pathsOnly = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (pathsOnly) {
      result.files.push_back(arg);
    } else if (arg == "--") {
      pathsOnly = true;
    } else if (arg == "--help" || arg == "-h") {
      result.action = TCliArguments::TAction::Help;
      return result;
    } else if (arg == "--version") {
      result.action = TCliArguments::TAction::Version;
      return result;
    } else if (IsCommandLineOption(arg)) {
      result.options.push_back(arg);
    } else if (arg == "--jobs" || arg.rfind("--jobs=", 0) == 0) {
      const bool separate = arg == "--jobs";
      if (separate && i + 1 == args.size()) {
        result.action = TCliArguments::TAction::UsageError;
        result.error = "--jobs needs a number";
        return result;
      }
      const std::string value = separate ? args[++i] : arg.substr(7);
      result.jobs = ParseJobs(value);
      if (result.jobs == 0) {
        result.action = TCliArguments::TAction::UsageError;
        result.error = "--jobs " + value + ": expected a number from 1 to " + std::to_string(kMaxJobs);
        return result;
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      result.action = TCliArguments::TAction::UsageError;
      result.error = "unknown option " + arg + " (put -- before a file name that begins with -)";
      return result;
    } else {
      result.files.push_back(arg);
    }
  }
  if (result.files.empty()) {
    result.action = TCliArguments::TAction::UsageError;
    result.error = "no files given";
  }
  return result;
}

std::string CliUsage() {
  return "Usage: glintmend-cli [X=n] [Y=n] [W=n] [T=n] [Q=n] [--jobs N] [--] FILE...\n"
         "Repairs the spot centred on X, Y of size W in every FILE (BMP or JPEG)\n"
         "and writes each result beside its source under a new name\n"
         "(photo.jpg -> photo_.bmp, or photo__.bmp when that exists, ...).\n"
         "\n"
         "  X=n  column of the spot's centre, 1 to 9999 (default 50)\n"
         "  Y=n  row of the spot's centre, 1 to 9999 (default 50)\n"
         "  W=n  repair size, 3 to 99 (default 10)\n"
         "  T=n  output type: 0 BMP, 1 JPEG (default 0)\n"
         "  Q=n  JPEG quality, 1 to 100 (default 90)\n"
         "  n may be decimal or hexadecimal ($64, 0x64); an invalid or\n"
         "  out-of-range value is ignored; the last valid one wins.\n"
         "  --jobs N  convert N files at once (default: the CPUs this process\n"
         "         may run on); names, outputs and messages stay those of\n"
         "         --jobs 1, which converts one file after the other\n"
         "  --   every argument after it is a file\n"
         "  --help, --version\n"
         "\n"
         "Prints each file written, one per line. Files that do not exist are\n"
         "skipped. A JPEG that cannot be saved is reported and the others go on;\n"
         "any other error ends the run.\n"
         "Exit status: 0 all done, 1 an error ended the run, 2 usage error,\n"
         "3 done but at least one JPEG could not be saved.\n";
}

}  // namespace glintmend
