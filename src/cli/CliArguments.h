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
};

// args are argv[1..]. Before "--": "--help"/"-h", "--version", option-form
// arguments, "--lossless", "--keep-metadata", "-v"/"--verbose" (with
// "--detect" only), and any other argument
// beginning with "-" is a usage error;
// every other argument, and every argument after "--", is a source path.
// No source path at all is a usage error too. "--spot", "--spots" and
// "--jobs" take their value as the next argument or after "="; a malformed
// spot, a --jobs that is no number from 1 to kMaxJobs, and a conversion
// option given with "--detect", are usage errors.
TCliArguments ParseCliArguments(const std::vector<std::string>& args);

inline constexpr unsigned kMaxJobs = 1024;

// The text --help prints.
std::string CliUsage();

}  // namespace glintmend
