/*
 * Picks the file names out of the window's command line. Option arguments are skipped, and each
 * name is made absolute by text alone, without looking at the file system. The image-name filter
 * then decides which names are kept.
 */
#include "settings/CommandLineFiles.h"

#include <string_view>

#include "core/Picture.h"
#include "settings/CommandLineOptions.h"

namespace glintmend {

namespace {

std::string MadeAbsolute(const std::string& name, const std::string& currentDir) {
  // Absolute names are returned untouched, even with "." parts or doubled slashes.
  if (!name.empty() && name[0] == '/') return name;
  std::string path = currentDir;
  while (!path.empty() && path.back() == '/') path.pop_back();
  std::string_view rest = name;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    // Example: "./a//b" against "/tmp" gives "/tmp/a/b"; a ".." part is appended as it is.
    if (!part.empty() && part != ".") path.append("/").append(part);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  }
  // The path stays empty only when currentDir is empty or all slashes and the name adds no part,
  // for example "." in "/". Root is returned then.
  return path.empty() ? "/" : path;
}

}  // namespace

std::vector<std::string> CommandLineFiles(const std::vector<std::string>& args, const std::string& currentDir) {
  std::vector<std::string> files;
  for (const std::string& arg : args) {
    if (IsCommandLineOption(arg)) continue;
    std::string path = MadeAbsolute(arg, currentDir);
    if (IsListableImageName(path)) files.push_back(std::move(path));
  }
  return files;
}

}  // namespace glintmend
