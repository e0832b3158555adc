/*
 * Turns batch events into text: written paths go to out, and everything else goes to err through
 * ErrorLine, which first erases the in-place progress line so no message starts inside it. Paths
 * headed for a terminal pass through TerminalPath, so control characters in a name cannot move the
 * cursor. Counters of written, skipped and failed entries add up until Finish prints them.
 */
#include "cli/CliReporter.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "core/base/Errors.h"

namespace glintmend {

namespace {

constexpr const char* kProgram = "glintmend-cli: ";

// Columns of the terminal behind fd, 80 when it does not say.
std::size_t TerminalColumns(int fd) {
  // ioctl fails when fd is no terminal (a pipe, a file) and may report 0 columns; both cases fall
  // back to 80.
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// The end of a UTF-8 text that fits in `columns`, counting every non-ASCII
// character as two columns (wide scripts), so the line never wraps.
std::string FitTail(const std::string& text, std::size_t columns) {
  // Walks back from the end one character at a time, stepping over continuation bytes to the lead
  // byte. Example: "ab/é.jpg" with 5 columns takes "g", "p", "j" and "." (4 columns); "é" would
  // make 6, so the result is "….jpg".
  std::size_t used = 0;
  std::size_t start = text.size();
  while (start > 0) {
    std::size_t begin = start - 1;
    while (begin > 0 && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) --begin;
    const std::size_t width = static_cast<unsigned char>(text[begin]) < 0x80 ? 1 : 2;
    if (used + width > columns) return "…" + text.substr(start);
    used += width;
    start = begin;
  }
  return text;
}

}  // namespace

std::string TerminalPath(const std::string& path) {
  bool control = false;
  for (const unsigned char c : path) control |= c < 0x20 || c == 0x7F;
  if (!control) return path;
  std::string quoted = "'";
  for (const unsigned char c : path) {
    if (c == '\'') {
      quoted += "'\\''";
    } else if (c < 0x20 || c == 0x7F) {
      static constexpr char kDigits[] = "01234567";
      // Closes the plain quote and opens an ANSI-C $'...' quote holding the escape; the "''" below
      // closes it and reopens the plain quote.
      quoted += "'$'\\";
      if (c == '\n') quoted += 'n';
      else if (c == '\t') quoted += 't';
      else if (c == '\r') quoted += 'r';
      else if (c == 0x1B) quoted += 'E';
      else quoted += {kDigits[c >> 6], kDigits[(c >> 3) & 7], kDigits[c & 7]};
      quoted += "''";
    } else {
      quoted += char(c);
    }
  }
  quoted += "'";
  // ls drops the empty quotes this leaves at either end.
  if (quoted.rfind("''", 0) == 0) quoted.erase(0, 2);
  // Example: a path of just a line feed becomes ''$'\n''' here and, with both ends stripped,
  // $'\n'.
  if (quoted.size() >= 2 && quoted.compare(quoted.size() - 2, 2, "''") == 0) quoted.erase(quoted.size() - 2);
  return quoted;
}

TStandardOutputError::TStandardOutputError(int errorCode)
    : std::runtime_error("standard output: " + SystemErrorText(errorCode)) {}

TCliReporter::TCliReporter(std::FILE* out, std::FILE* err, TCliStreams streams, TMessageText messageText)
    : out_(out), err_(err), streams_(streams), messageText_(std::move(messageText)) {}

// Only a terminal gets the escaped form; a pipe or a log receives the path byte for byte.
std::string TCliReporter::ErrPath(const std::string& path) const {
  return streams_.errTerminal ? TerminalPath(path) : path;
}

std::string TCliReporter::Message(const std::exception& error) const {
  return messageText_ ? messageText_(error) : error.what();
}

void TCliReporter::Progress(std::size_t index, std::size_t count, const std::string& source) {
  // Recorded even without a terminal, so Failed can name the entry.
  current_ = source;
  if (!streams_.errTerminal) return;
  std::string head = "[";  // built step by step: g++ 12 -O3 warns falsely about "[" + ...
  head += std::to_string(index) + "/" + std::to_string(count) + "] ";
  const std::size_t columns = TerminalColumns(::fileno(err_));
  // Two columns stay free of the path. With 80 columns and head "[3/10] " (7 bytes), room is 71; a
  // terminal narrower than head plus 2 gives 0, and FitTail then shows only "…".
  const std::size_t room = columns > head.size() + 2 ? columns - head.size() - 2 : 0;
  // \r returns to column 0 and ESC[K erases the rest of the line, so no tail of a longer earlier
  // path stays; with no line feed, the next call overwrites it.
  std::fprintf(err_, "\r\033[K%s%s", head.c_str(), FitTail(TerminalPath(source), room).c_str());
  std::fflush(err_);
  progressShown_ = true;
}

void TCliReporter::Skipped(const std::string& source) {
  ++skipped_;
  ErrorLine(ErrPath(source) + ": skipped, no such file");
}

void TCliReporter::SkippedDone(const std::string& source, const std::string& doneAs, const std::string& outputOf) {
  ++skipped_;
  if (!doneAs.empty()) ErrorLine(ErrPath(source) + ": skipped, done as " + ErrPath(doneAs));
  else ErrorLine(ErrPath(source) + ": skipped, the output of " + ErrPath(outputOf));
}

void TCliReporter::SpotOutside(const std::string& source, const TSpot& spot, int width, int height) {
  Warning(ErrPath(source) + ": spot X=" + std::to_string(spot.X) + " Y=" + std::to_string(spot.Y) +
          " W=" + std::to_string(spot.W) + " lies outside the picture (" + std::to_string(width) + "x" +
          std::to_string(height) + "): nothing repaired there");
}

void TCliReporter::Written(const std::string& outputPath) {
  ClearProgress();
  ++written_;
  const std::string shown = streams_.outTerminal ? TerminalPath(outputPath) : outputPath;
  // errno is cleared so that a reason found afterwards comes from these calls; EIO is used when
  // none of them set one.
  errno = 0;
  if (std::fwrite(shown.data(), 1, shown.size(), out_) != shown.size() ||
      std::fputc(streams_.nullEnds ? '\0' : '\n', out_) == EOF || std::fflush(out_) != 0)
    throw TStandardOutputError(errno ? errno : EIO);
}

void TCliReporter::JpgSaveError(const std::string& outputPath, const std::exception& error) {
  ++jpgSaveErrors_;
  ErrorLines("Jpg_Save_Error: " + ErrPath(outputPath) + ": ", error);
}

void TCliReporter::LosslessRefused(const std::string& source, const std::exception& error) {
  ++jpgSaveErrors_;
  ErrorLine(ErrPath(source) + ": not repaired losslessly: " + Message(error));
}

void TCliReporter::Failed(const std::exception& error) {
  ++entryFailures_;
  // current_ is empty when no Progress came yet, and the message then has no path prefix.
  ErrorLines(current_.empty() ? std::string() : ErrPath(current_) + ": ", error);
}

void TCliReporter::EntryFailed(const std::string& source, const std::exception& error) {
  ++entryFailures_;
  ErrorLines(ErrPath(source) + ": ", error);
}

void TCliReporter::Warning(const std::string& text) { ErrorLine("warning: " + text); }

void TCliReporter::Finish(bool interrupted) {
  ClearProgress();
  // The summary comes only for a terminal, with --summary, or after an interruption; otherwise a
  // piped run ends silently.
  if (!streams_.errTerminal && !streams_.summary && !interrupted) return;
  std::string line = std::to_string(written_) + " written, " + std::to_string(skipped_) + " skipped, " +
                     std::to_string(entryFailures_ + jpgSaveErrors_) + " failed";
  if (interrupted) line += ", interrupted";
  ErrorLine(line);
}

void TCliReporter::ClearProgress() {
  // Nothing is written unless a progress line was shown, so an err that is no terminal never
  // receives escape sequences.
  if (!progressShown_) return;
  std::fputs("\r\033[K", err_);
  std::fflush(err_);
  progressShown_ = false;
}

void TCliReporter::ErrorLines(const std::string& prefix, const std::exception& error) {
  ErrorLine(prefix + Message(error));
  // The write error's message names neither the file nor the cause.
  const auto* writeError = dynamic_cast<const EWriteError*>(&error);
  if (writeError && !writeError->Path().empty())
    ErrorLine(ErrPath(writeError->Path()) + ": " + SystemErrorText(writeError->ErrorCode()));
  // The window's text names libjpeg's code only; its own words for it follow.
  const auto* jpeg = dynamic_cast<const EJPEG*>(&error);
  if (jpeg && !jpeg->LibraryMessage().empty()) ErrorLine(prefix + jpeg->LibraryMessage());
}

void TCliReporter::ErrorLine(const std::string& text) {
  ClearProgress();
  std::fprintf(err_, "%s%s\n", kProgram, text.c_str());
  std::fflush(err_);
}

}  // namespace glintmend
