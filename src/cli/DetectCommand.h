#pragma once
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace glintmend {

// glintmend-cli --detect FILE...: the defects found in the photos, one spot
// line each on `out` ("X=.. Y=.. W=..  # in k of n photos, score s"), most
// certain first, nothing when there is none; notes on photos left out on
// `err`. Returns the exit status: 0, or 1 when a photo could not be read or
// the output could not be written. `jobs` photos are decoded at once, with
// the result of one. `messageText` says why a photo could not be read (in
// the user's language); without it, what() as it is. `verbose` adds a line
// per spot on `err`, in the same order, with its evidence per channel.
int RunDetectCommand(const std::vector<std::string>& files, std::FILE* out, std::FILE* err, unsigned jobs = 1,
                     const std::function<std::string(const std::exception&)>& messageText = {},
                     bool verbose = false);

}  // namespace glintmend
