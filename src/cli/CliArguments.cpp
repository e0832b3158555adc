#include "cli/CliArguments.h"

#include "core/repair/SpotFile.h"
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

// "--name value" or "--name=value": true when `args[i]` is the option, with
// its value (empty and `missing` set when none follows).
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
               std::string& value, bool& missing) {
  const std::string& arg = args[i];
  if (arg == name) {
    missing = i + 1 == args.size();
    value = missing ? std::string() : args[++i];
    return true;
  }
  if (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0) {
    value = arg.substr(name.size() + 1);
    missing = false;
    return true;
  }
  return false;
}

TCliArguments UsageError(TCliArguments result, std::string error) {
  result.action = TCliArguments::TAction::UsageError;
  result.error = std::move(error);
  return result;
}

}  // namespace

TCliArguments ParseCliArguments(const std::vector<std::string>& args) {
  TCliArguments result;
  bool pathsOnly = false;
  std::string value;
  bool missing = false;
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
    } else if (arg == "--lossless") {
      result.lossless = true;
    } else if (arg == "--keep-metadata") {
      result.keepMetadata = true;
    } else if (IsCommandLineOption(arg)) {
      result.options.push_back(arg);
    } else if (TakeValue(args, i, "--jobs", value, missing)) {
      result.jobs = missing ? 0 : ParseJobs(value);
      if (result.jobs == 0)
        return UsageError(std::move(result), missing ? "--jobs needs a number"
                                                     : "--jobs " + value + ": expected a number from 1 to " +
                                                           std::to_string(kMaxJobs));
    } else if (arg == "--detect") {
      result.detect = true;
    } else if (arg == "-v" || arg == "--verbose") {
      result.verbose = true;
    } else if (TakeValue(args, i, "--spot", value, missing)) {
      const std::optional<TSpot> spot = ParseSpotTriple(value);
      if (!spot)
        return UsageError(std::move(result),
                          missing ? "--spot needs X,Y,W"
                                  : "--spot " + value +
                                        ": expected X,Y,W in decimal, X and Y 1 to 9999, W 3 to 99");
      result.spots.emplace_back(*spot);
    } else if (TakeValue(args, i, "--spots", value, missing)) {
      if (missing || value.empty()) return UsageError(std::move(result), "--spots needs a file");
      result.spots.emplace_back(value);
    } else if (arg.size() > 1 && arg[0] == '-') {
      result.action = TCliArguments::TAction::UsageError;
      result.error = "unknown option " + arg + " (put -- before a file name that begins with -)";
      return result;
    } else {
      result.files.push_back(arg);
    }
  }
  if (result.detect && !result.options.empty())
    return UsageError(std::move(result), "--detect converts nothing: " + result.options.front() +
                                             " cannot go with it");
  if (result.detect && (result.lossless || result.keepMetadata))
    return UsageError(std::move(result), std::string("--detect converts nothing: ") +
                                             (result.lossless ? "--lossless" : "--keep-metadata") +
                                             " cannot go with it");
  if (result.detect && !result.spots.empty())
    return UsageError(std::move(result), "--detect converts nothing: --spot and --spots cannot go with it");
  if (result.verbose && !result.detect) return UsageError(std::move(result), "-v goes with --detect only");
  if (result.files.empty()) return UsageError(std::move(result), "no files given");
  return result;
}

std::string CliUsage() {
  return "Usage: glintmend-cli [X=n] [Y=n] [W=n] [T=n] [Q=n] [--jobs N] [--] FILE...\n"
         "       glintmend-cli --detect [-v] [--jobs N] [--] FILE...\n"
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
         "  --spot X,Y,W  repair this spot instead of the one at X=, Y=, W=;\n"
         "                may be repeated (decimal, X and Y 1 to 9999, W 3 to 99)\n"
         "  --spots FILE  repair the spots listed in FILE, one a line:\n"
         "                X=<x> Y=<y> W=<w>  # optional comment\n"
         "  Spots are repaired one after another in command-line order, each\n"
         "  seeing the repairs before it; with spots, X=, Y= and W= are not used.\n"
         "  --detect      convert nothing: look for sensor defects in the photos\n"
         "                (at least 3, ideally of different scenes and exposures)\n"
         "                and print them as a spot file for --spots, most certain\n"
         "                first, each with \"# in k of n photos, score s\" (0 to 100);\n"
         "                nothing when none is found. Photos of another size than\n"
         "                the first are skipped; exit status 1 when a photo could\n"
         "                not be read.\n"
         "  -v, --verbose with --detect: one line per spot on standard error with\n"
         "                its evidence summed over the photos, per channel (light,\n"
         "                blue, red), in spreads of the sums around it\n"
         "  --lossless    repair JPEG files without re-encoding them: only the\n"
         "                8x8 blocks under the spots change, and every marker (Exif,\n"
         "                ICC, XMP, comments), the coding and any bytes after the\n"
         "                image stay; written as name_.jpg whatever T and Q say (BMP\n"
         "                files follow T). A JPEG it cannot rewrite (damaged, CMYK)\n"
         "                is reported and skipped\n"
         "  --keep-metadata\n"
         "                JPEG files saved with T=1 keep the source's Exif, ICC, XMP\n"
         "                and comment segments\n"
         "  --   every argument after it is a file\n"
         "  --help, --version\n"
         "\n"
         "Prints each file written, one per line. Files that do not exist are\n"
         "skipped. A JPEG that cannot be saved is reported and the others go on;\n"
         "any other error ends the run.\n"
         "Exit status: 0 all done, 1 an error ended the run, 2 usage error\n"
         "(a spot file that cannot be read, is malformed or holds no spot too;\n"
         "nothing is written then), 3 done but at least one JPEG could not be saved\n"
         "(or, with --lossless, not rewritten).\n";
}

}  // namespace glintmend
