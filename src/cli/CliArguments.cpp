/*
 * Turns the argument list into a TCliArguments holding an action, flags, output folder, job count,
 * spots and files. Arguments are read left to right with one index, which value-taking options
 * advance past their value. Help and Version end the scan at once; other mistakes return a
 * UsageError that keeps whatever was parsed before it. The checks on how --detect combines with
 * other flags run only after the scan, so argument order never changes their outcome. The rest
 * builds the usage text, warnings for parameter options whose value is not used, and the worker
 * count and job warning helpers.
 */
#include "cli/CliArguments.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <string_view>

#include "core/base/Errors.h"
#include "core/repair/Parameter.h"
#include "core/repair/SpotFile.h"
#include "settings/CommandLineOptions.h"
#include "settings/IntegerText.h"

namespace glintmend {

namespace {

// A decimal number from 1 to kMaxJobs, or 0.
unsigned ParseJobs(const std::string& text) {
  // At most four digits keeps n far from overflow. "0012" gives 12, while "0", an empty text or
  // any non-digit gives 0, which callers treat as rejected, as they do anything above kMaxJobs.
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
  // An exact match consumes the next argument by advancing i, so the caller's loop skips it. As
  // the last argument it still returns true with missing set, so the caller reports a missing
  // value rather than an unknown option.
  const std::string& arg = args[i];
  if (arg == name) {
    missing = i + 1 == args.size();
    value = missing ? std::string() : args[++i];
    return true;
  }
  // The name must be followed by "=", so "--jobs=8" gives "8" and "--jobsx" does not match;
  // "--jobs=" matches with an empty value and missing false.
  if (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0) {
    value = arg.substr(name.size() + 1);
    missing = false;
    return true;
  }
  return false;
}

// Why `dir` cannot take outputs, or empty when it is an existing folder.
std::string FolderProblem(const std::string& dir) {
  // stat follows symbolic links, so a link to a folder is accepted; a failing call gives the text
  // for errno.
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return SystemErrorText(errno);
  return S_ISDIR(st.st_mode) ? std::string() : "not a folder";
}

// "-o value" or "-ovalue" (args[i] begins with "-o").
bool TakeJoined(const std::vector<std::string>& args, std::size_t& i, std::string& value, bool& missing) {
  // Called for any argument that begins with -o, so "-oout" takes "out" and a lone "-o" takes the
  // next argument, advancing i as TakeValue does.
  if (args[i].size() > 2) {
    value = args[i].substr(2);
    missing = false;
    return true;
  }
  missing = i + 1 == args.size();
  value = missing ? std::string() : args[++i];
  return true;
}

// Takes the result by value so callers can move it in; the fields parsed so far stay set.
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
  // Branch order matters: each value option is tried before the final catch-all for arguments
  // starting with "-", which would report it as unknown.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // After "--", every argument, even "--help", is a file.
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
    } else if (arg == "-k" || arg == "--keep-going") {
      result.keepGoing = true;
    } else if (arg == "--summary") {
      result.summary = true;
    } else if (arg == "--skip-done") {
      result.skipDone = true;
    } else if (arg == "-0" || arg == "--null") {
      result.null = true;
    } else if (TakeValue(args, i, "--output-dir", value, missing) ||
               (arg.rfind("-o", 0) == 0 && TakeJoined(args, i, value, missing))) {
      // The message names the form that was typed: "--output-dir=x" and "--output-dir x" say
      // --output-dir, while "-ox" says -o.
      const std::string name = arg.rfind("--", 0) == 0 ? "--output-dir" : "-o";
      if (missing || value.empty()) return UsageError(std::move(result), name + " needs a folder");
      // The folder must already exist when the arguments are read; a missing folder, or a file of
      // that name, is a usage error.
      const std::string problem = FolderProblem(value);
      if (!problem.empty()) return UsageError(std::move(result), name + " " + value + ": " + problem);
      result.outputDir = value;
    } else if (IsCommandLineOption(arg)) {
      // Kept as typed; IgnoredOptionWarnings later takes its first character as the letter and
      // everything after its first two characters as the value.
      result.options.push_back(arg);
    } else if (TakeValue(args, i, "--jobs", value, missing)) {
      // A missing value and any value ParseJobs rejects both leave jobs 0, which selects the
      // error; the message tells which case it was.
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
      // Single spots and spot-file names share one list in command-line order, the order in which
      // the usage text says repairs are applied.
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
  // The checks below run in a fixed order, not the order typed, and the first conflict found wins:
  // "--detect --summary --lossless" reports --lossless.
  if (result.detect && !result.options.empty())
    return UsageError(std::move(result), "--detect converts nothing: " + result.options.front() +
                                             " cannot go with it");
  if (result.detect && (result.lossless || result.keepMetadata))
    return UsageError(std::move(result), std::string("--detect converts nothing: ") +
                                             (result.lossless ? "--lossless" : "--keep-metadata") +
                                             " cannot go with it");
  if (result.detect) {
    // The conversion-only flags, checked in this order, so the message names the first one that is
    // set.
    const std::pair<bool, const char*> conversionFlags[] = {
        {result.keepGoing, "--keep-going"}, {result.summary, "--summary"}, {!result.outputDir.empty(), "--output-dir"},
        {result.skipDone, "--skip-done"},   {result.null, "--null"}};
    for (const auto& [given, name] : conversionFlags)
      if (given) return UsageError(std::move(result), std::string("--detect converts nothing: ") + name + " cannot go with it");
  }
  if (result.detect && !result.spots.empty())
    return UsageError(std::move(result), "--detect converts nothing: --spot and --spots cannot go with it");
  // Runs after the --detect checks: "-v --lossless" without --detect reports -v, while "--detect
  // -v" passes.
  if (result.verbose && !result.detect) return UsageError(std::move(result), "-v goes with --detect only");
  // Checked last, so Help and Version, which returned earlier, need no files, and "--" with
  // nothing after it is an error.
  if (result.files.empty()) return UsageError(std::move(result), "no files given");
  return result;
}

std::string CliUsage() {
  return "Usage: glintmend-cli [X=n] [Y=n] [W=n] [T=n] [Q=n] [--spot X,Y,W]... [--spots FILE]...\n"
         "                     [--lossless] [--keep-metadata] [-o DIR] [--skip-done] [-k]\n"
         "                     [--summary] [-0] [--jobs N] [--] FILE...\n"
         "       glintmend-cli --detect [-v] [--jobs N] [--] FILE...\n"
         "       glintmend-cli --help | --version\n"
         "Repairs the spot centred on X, Y of size W in every FILE (BMP or JPEG)\n"
         "and writes each result beside its source under a new name\n"
         "(photo.jpg -> photo_.bmp, or photo__.bmp when that exists, ...).\n"
         "A file appears under its name only once it is complete.\n"
         "\n"
         "  X=n  column of the spot's centre, 1 to 9999 (default 50)\n"
         "  Y=n  row of the spot's centre, 1 to 9999 (default 50)\n"
         "  W=n  repair size, 3 to 99 (default 10)\n"
         "  T=n  output type: 0 BMP, 1 JPEG (default 0)\n"
         "  Q=n  JPEG quality, 1 to 100 (default 90)\n"
         "  n may be decimal or hexadecimal ($64, 0x64); an invalid or\n"
         "  out-of-range value is ignored, with a warning; the last valid one wins.\n"
         "  --jobs N  convert N files at once (default: the CPUs this process\n"
         "         may run on); names, outputs and messages stay those of\n"
         "         --jobs 1, which converts one file after the other\n"
         "  --spot X,Y,W  repair this spot instead of the one at X=, Y=, W=;\n"
         "                may be repeated (decimal, X and Y 1 to 9999, W 3 to 99)\n"
         "  --spots FILE  repair the spots listed in FILE, one a line:\n"
         "                X=<x> Y=<y> W=<w>  # optional comment\n"
         "  Spots are repaired one after another in command-line order, each\n"
         "  seeing the repairs before it; with spots, X=, Y= and W= are not used.\n"
         "  A spot wholly outside a photo is reported; the photo is still written.\n"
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
         "  -o DIR, --output-dir DIR\n"
         "                write the outputs into DIR (an existing folder) instead of\n"
         "                beside their sources, named by the same rule there\n"
         "  --skip-done   skip each source whose output a fresh run would name\n"
         "                exists already, and every listed source that is another's\n"
         "                output: a rerun after an interruption writes only what is\n"
         "                missing\n"
         "  -k, --keep-going\n"
         "                a file that cannot be read, decoded or written is reported\n"
         "                and the others go on (exit status 1 at the end)\n"
         "  --summary     end with \"N written, M skipped, K failed\" on stderr (always\n"
         "                on a terminal and after an interruption)\n"
         "  -0, --null    end each printed path with NUL instead of a line feed\n"
         "                (for xargs -0)\n"
         "  --   every argument after it is a file\n"
         "  --help, --version\n"
         "\n"
         "Prints each file written, one per line. Files that do not exist are\n"
         "skipped. A JPEG that cannot be saved is reported and the others go on;\n"
         "any other error ends the run, unless --keep-going is given.\n"
         "SIGINT, SIGTERM and SIGHUP stop the run: files being written are dropped,\n"
         "the summary says \"interrupted\", and the exit status is 130, 143 or 129.\n"
         "Exit status: 0 all done, 1 an error ended the run (or, with --keep-going,\n"
         "a file failed), 2 usage error (a spot file that cannot be read, is\n"
         "malformed or holds no spot too; nothing is written then), 3 done but at\n"
         "least one JPEG could not be saved (or, with --lossless, not rewritten).\n"
         "\n"
         "Rerun recipe: glintmend-cli --skip-done -o repaired --spots camera.txt --lossless DCIM/*.JPG\n";
}

namespace {

// Whether the text is no integer by the option rules (the default shows).
bool NoNumber(std::string_view text) { return StrToIntDef(text, 0) != StrToIntDef(text, 1); }

// For 'W' and a range of 3 to 99, gives "W is 3 to 99".
std::string RangeText(char letter, const TParameterRange& range) {
  return std::string(1, letter) + " is " + std::to_string(range.min) + " to " + std::to_string(range.max);
}

}  // namespace

// Builds one warning for each parameter option whose value does not count, naming the value in
// force from inForce. With inForce.w 10 and kRangeW 3 to 99, "W=200" gives "W=200 ignored (W is 3
// to 99); W=10 in force".
std::vector<std::string> IgnoredOptionWarnings(const std::vector<std::string>& options,
                                               const TOptionsInForce& inForce) {
  std::vector<std::string> warnings;
  for (const std::string& option : options) {
    if (!IsCommandLineOption(option)) continue;
    const std::string_view text = std::string_view(option).substr(2);
    // A text that is no number parses as 0 here; NoNumber tells that case apart from a real 0.
    const std::int32_t value = StrToIntDef(text, 0);
    const char letter = option[0];
    std::string why;
    int current = 0;
    // Records the value in force for the message. It sets a reason only when the option's value is
    // no number or lies outside the range, so a valid value leaves why empty.
    const auto spin = [&](const TParameterRange& range, int now) {
      current = now;
      // NoNumber parses the text twice, with defaults 0 and 1: "abc" gives 0 and 1, so it is no
      // number, while "0" gives 0 both times.
      if (NoNumber(text)) why = "ignored (no number)";
      else if (value < range.min || value > range.max) why = "ignored (" + RangeText(letter, range) + ")";
    };
    switch (letter) {
      case 'X': spin(kRangeX, inForce.x); break;
      case 'Y': spin(kRangeY, inForce.y); break;
      case 'W': spin(kRangeW, inForce.w); break;
      case 'Q': spin(kRangeQ, inForce.q); break;
      // T takes only 0 and 1, and its no-number message says it reads as T=0 rather than ignored.
      case 'T':
        current = inForce.saveTypeIndex;
        if (NoNumber(text)) why = "read as T=0 (no number)";
        else if (value < 0 || value > 1) why = "ignored (T is 0 or 1)";
        break;
      default: break;
    }
    // An empty reason means the value is valid, so no warning is added.
    if (!why.empty())
      warnings.push_back(option + " " + why + "; " + std::string(1, letter) + "=" + std::to_string(current) +
                         " in force");
  }
  return warnings;
}

// Never more workers than files, and never zero: jobs 8 with 3 files gives 3, and jobs 0 or no
// files gives 1.
unsigned WorkersFor(unsigned jobs, std::size_t files) {
  if (files < jobs) jobs = unsigned(files);
  return jobs == 0 ? 1 : jobs;
}

std::string JobsWarning(unsigned jobs, unsigned cpus) {
  // Widening to 64 bits keeps 4 times cpus from wrapping. With 4 CPUs, 16 jobs give no warning and
  // 17 do; an empty string means no warning.
  if (jobs <= 4 * std::uint64_t(cpus)) return {};
  return "--jobs " + std::to_string(jobs) + " is more than 4 times the " + std::to_string(cpus) +
         " CPUs: each job holds a whole photo (about 40 MB at 12 MP) and runs no faster";
}

}  // namespace glintmend
