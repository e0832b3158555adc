#pragma once
#include <string>
#include <vector>

namespace glintmend {

// The files named on the window's command line: every argument that is no
// option (IsCommandLineOption), in order, kept when a drop would list it
// (IsListableImageName). A relative name is made absolute against
// currentDir; "." and empty parts are dropped from it, ".." is kept (a link
// may stand before it). An absolute name stays as given.
std::vector<std::string> CommandLineFiles(const std::vector<std::string>& args, const std::string& currentDir);

}  // namespace glintmend
