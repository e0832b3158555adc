#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/Errors.h"
#include "core/repair/SpotRepair.h"

namespace glintmend {

// A spot file or a spot argument that cannot be used; the message names the
// file and the line.
class ESpotFileError : public Exception {
 public:
  using Exception::Exception;
};

// Spot files: UTF-8 text, LF or CRLF line ends, one spot a line,
//   X=<x> Y=<y> W=<w>   # optional comment
// in this order, separated by blanks or tabs, the values decimal, X and Y
// 1 to 9999, W 3 to 99. Empty lines, lines of blanks and lines starting with
// "#" are ignored. A byte-order mark at the start is skipped (editors add
// one).

// The spots of a spot file's text, in file order. `fileName` is only for
// messages. ESpotFileError on a malformed line or a value out of range
// ("FILE:LINE: ...") and when the text holds no spot ("no spot in FILE").
std::vector<TSpot> ParseSpotText(std::string_view text, const std::string& fileName);

// ParseSpotText on a file's contents; a file that cannot be read is an
// ESpotFileError too.
std::vector<TSpot> ReadSpotFile(const std::string& path);

// "X,Y,W" as --spot takes it, with the spot file's ranges; nullopt for
// anything else.
std::optional<TSpot> ParseSpotTriple(std::string_view text);

// One spot line, "X=<x> Y=<y> W=<w>", with "  # comment" when a comment is
// given, and a line feed.
std::string FormatSpotLine(const TSpot& spot, std::string_view comment = {});

}  // namespace glintmend
