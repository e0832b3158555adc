#pragma once
#include <string>
#include <variant>
#include <vector>

#include "core/repair/SpotRepair.h"

namespace glintmend {

// glintmend-cli's arguments sorted out: options of the "X=n" form (handed to
// the command-line options step as they are), source paths in order, or a
// request for help, the version or a usage error.
struct TCliArguments {
  enum class TAction { Run, Help, Version, UsageError };
  TAction action = TAction::Run;
  std::vector<std::string> options;
  std::vector<std::string> files;
  std::string error;  // for UsageError
  // --spot X,Y,W and --spots FILE in command-line order: a spot, or a spot
  // file still to be read.
  std::vector<std::variant<TSpot, std::string>> spots;
  // --detect: look for spots in the files instead of converting them.
  bool detect = false;
  // -v, --verbose: with --detect, each spot's evidence on standard error.
  bool verbose = false;
  bool lossless = false;      // --lossless
  bool keepMetadata = false;  // --keep-metadata
  // --jobs N: how many files are worked on at once; 0 when not given.
  unsigned jobs = 0;
  // -k, --keep-going: an entry that fails is reported and the batch goes on.
  bool keepGoing = false;
  // --summary: "N written, M skipped, K failed" at the end even when stderr
  // is no terminal.
  bool summary = false;
  // -o DIR, --output-dir DIR: outputs go there instead of beside their
  // sources; empty when not given. Checked to be an existing folder.
  std::string outputDir;
  // --skip-done: a source whose output a fresh run would name exists already
  // is skipped.
  bool skipDone = false;
  // -0, --null: written paths end with NUL instead of a line feed.
  bool null = false;
};

// args are argv[1..]. Before "--": "--help"/"-h", "--version", option-form
// arguments, the flags ("--lossless", "--keep-metadata", "-k",
// "--keep-going", "--summary", "--skip-done", "-0", "--null", and
// "-v"/"--verbose" with "--detect" only), and any other argument beginning
// with "-" is a usage error;
// every other argument, and every argument after "--", is a source path.
// No source path at all is a usage error too. "--spot", "--spots", "--jobs"
// and "--output-dir" take their value as the next argument or after "=",
// "-o" as the next argument or joined to it ("-oDIR"); a malformed spot, a
// --jobs that is no number from 1 to kMaxJobs, an output folder that does
// not exist or is no folder, and a conversion option given with
// "--detect", are usage errors.
TCliArguments ParseCliArguments(const std::vector<std::string>& args);

inline constexpr unsigned kMaxJobs = 1024;

// The text --help prints.
std::string CliUsage();

// The options among `options` (in order) that the option rules pass over
// or read otherwise than written, one warning each naming the argument and
// the value in force after all of them: "X=27310 ignored (X is 1 to 9999):
// X=50 in force". The rules themselves stay silent; glintmend-cli says it.
struct TOptionsInForce {
  int x, y, w, q;
  int saveTypeIndex;  // 0 BMP, 1 JPEG
};
std::vector<std::string> IgnoredOptionWarnings(const std::vector<std::string>& options, const TOptionsInForce& inForce);

// The number of workers for `jobs` asked over `files` sources: never more
// than there are files (each holds a whole photo), at least 1.
unsigned WorkersFor(unsigned jobs, std::size_t files);

// A warning when `jobs` exceeds the CPUs by more than four times (the
// memory of each worker buys no speed then); empty otherwise.
std::string JobsWarning(unsigned jobs, unsigned cpus);

}  // namespace glintmend
