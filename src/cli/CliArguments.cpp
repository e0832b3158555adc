#include "cli/CliArguments.h"

#include "settings/CommandLineOptions.h"

namespace glintmend {

TCliArguments ParseCliArguments(const std::vector<std::string>& args) {
  TCliArguments result;
  bool pathsOnly = false;
  for (const std::string& arg : args) {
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
  return "Usage: glintmend-cli [X=n] [Y=n] [W=n] [T=n] [Q=n] [--] FILE...\n"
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
         "  --lossless       repair JPEG files without re-encoding them: only the\n"
         "                   8x8 blocks under the spot change, and every marker\n"
         "                   (Exif, ICC, XMP, comments), the coding and any bytes\n"
         "                   after the image stay; written as name_.jpg whatever\n"
         "                   T and Q say (BMP files follow T). A JPEG it cannot\n"
         "                   rewrite (damaged, CMYK) is reported and skipped\n"
         "  --keep-metadata  JPEG files saved with T=1 keep the source's Exif,\n"
         "                   ICC, XMP and comment segments\n"
         "  --   every argument after it is a file\n"
         "  --help, --version\n"
         "\n"
         "Prints each file written, one per line. Files that do not exist are\n"
         "skipped. A JPEG that cannot be saved is reported and the others go on;\n"
         "any other error ends the run.\n"
         "Exit status: 0 all done, 1 an error ended the run, 2 usage error,\n"
         "3 done but at least one JPEG could not be saved (or, with --lossless,\n"
         "not rewritten).\n";
}

}  // namespace glintmend
