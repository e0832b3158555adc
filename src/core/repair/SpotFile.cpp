/*
 * Reads and writes the spot-file text and the --spot triple. ParseSpotText cuts the text into
 * lines, and ParseLine checks each line for X=, Y= and W= in that order, reporting problems with
 * the file name and line number. The ranges come from kRangeX, kRangeY and kRangeW through
 * kFields, so a file accepts the same values as the spin parameters. ParseSpotTriple reuses the
 * same decimal reader and ranges, and FormatSpotLine writes lines that ParseLine accepts.
 */
#include "core/repair/SpotFile.h"

#include <cstdint>

#include "core/files/FileIO.h"
#include "core/repair/Parameter.h"

namespace glintmend {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void SkipBlanks(std::string_view text, std::size_t& at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
}

// Decimal digits at `at` (at least one); the value saturates so that a long
// run of digits stays out of range instead of wrapping into it.
bool ReadDecimal(std::string_view text, std::size_t& at, long& value) {
  const std::size_t start = at;
  value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    // Past 1000000 the value stops growing, but the digits are still consumed, so 99999999999 ends
    // above every range and is reported instead of wrapping.
    if (value < 1000000) value = value * 10 + (text[at] - '0');
    ++at;
  }
  return at > start;
}

struct TField {
  char name;
  TParameterRange range;
};
// The order matters: values[i] is checked against kFields[i], and MakeSpot takes the values as X,
// Y, W.
constexpr TField kFields[] = {{'X', kRangeX}, {'Y', kRangeY}, {'W', kRangeW}};

bool InRange(long value, const TParameterRange& range) {
  return value >= range.min && value <= range.max;
}

// Called only after every value has passed InRange, so each value fits in int16_t.
TSpot MakeSpot(const long (&values)[3]) {
  return {std::int16_t(values[0]), std::int16_t(values[1]), std::int16_t(values[2])};
}

// One line without its line end. Returns false for a line that holds no
// spot; throws for a malformed one.
bool ParseLine(std::string_view line, const std::string& where, TSpot& spot) {
  std::size_t at = 0;
  SkipBlanks(line, at);
  // Blank and comment-only lines return before any check, so they are never malformed.
  if (at == line.size() || line[at] == '#') return false;
  const auto malformed = [&] {
    return ESpotFileError(where + ": expected X=<x> Y=<y> W=<w>, optionally followed by # and a comment");
  };
  long values[3];
  std::string_view written[3];  // the digits as the file has them, for messages
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      // A field after the first needs at least one blank or tab before it, so "X=1Y=2" is
      // malformed.
      const std::size_t before = at;
      SkipBlanks(line, at);
      if (at == before) throw malformed();
    }
    // Names are case-sensitive, and no blank is allowed around "=".
    if (line.substr(at, 2) != std::string{kFields[i].name, '='}) throw malformed();
    at += 2;
    const std::size_t digits = at;
    if (!ReadDecimal(line, at, values[i])) throw malformed();
    written[i] = line.substr(digits, at - digits);
  }
  SkipBlanks(line, at);
  // Anything after W other than blanks and a "#" comment is malformed, so "W=5x" fails here.
  if (at != line.size() && line[at] != '#') throw malformed();
  // Ranges are checked only once the whole line has parsed, so a syntax error on a line is
  // reported before a range error.
  for (int i = 0; i < 3; ++i) {
    const TParameterRange& range = kFields[i].range;
    if (!InRange(values[i], range))
      throw ESpotFileError(where + ": " + kFields[i].name + "=" + std::string(written[i]) +
                           " is out of range (" + std::to_string(range.min) + " to " +
                           std::to_string(range.max) + ")");
  }
  spot = MakeSpot(values);
  return true;
}

}  // namespace

std::vector<TSpot> ParseSpotText(std::string_view text, const std::string& fileName) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<TSpot> spots;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    // Text without a final line feed still yields its last line. A final line feed adds no empty
    // line, because the loop stops once the text is empty.
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // One trailing CR is removed, so CRLF lines parse like LF lines.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    TSpot spot;
    if (ParseLine(line, fileName + ":" + std::to_string(lineNumber), spot)) spots.push_back(spot);
  }
  // A file holding only comments and blanks is an error as well.
  if (spots.empty()) throw ESpotFileError("no spot in " + fileName);
  return spots;
}

std::vector<TSpot> ReadSpotFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  try {
    ReadWholeFile(path, bytes);
  } catch (const Exception& error) {
    // The read error is rewrapped so callers handle only ESpotFileError, and the message keeps the
    // path.
    throw ESpotFileError(path + ": " + error.what());
  }
  return ParseSpotText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                       path);
}

std::optional<TSpot> ParseSpotTriple(std::string_view text) {
  long values[3];
  std::size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    // No blanks are accepted, so "1, 2, 3" gives nullopt.
    if (i > 0 && (at == text.size() || text[at++] != ',')) return std::nullopt;
    if (!ReadDecimal(text, at, values[i]) || !InRange(values[i], kFields[i].range)) return std::nullopt;
  }
  // Any trailing character rejects the whole triple.
  if (at != text.size()) return std::nullopt;
  return MakeSpot(values);
}

std::string FormatSpotLine(const TSpot& spot, std::string_view comment) {
  std::string line = "X=" + std::to_string(spot.X) + " Y=" + std::to_string(spot.Y) +
                     " W=" + std::to_string(spot.W);
  if (!comment.empty()) {
    line += "  # ";
    // The comment stays on its line.
    for (char c : comment) line += (c == '\n' || c == '\r') ? ' ' : c;
  }
  line += '\n';
  return line;
}

}  // namespace glintmend
