#pragma once
#include <cstddef>
#include <cstdio>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

#include "conversion/BatchConversion.h"

namespace glintmend {

// `out` no longer takes what is written to it (a full disk, /dev/full): the
// list of outputs would be wrong, so the run stops.
class TStandardOutputError : public std::runtime_error {
 public:
  explicit TStandardOutputError(int errorCode);
};

// How glintmend-cli's two streams are used.
struct TCliStreams {
  bool outTerminal = false;  // control characters in paths on `out` shown escaped
  bool errTerminal = false;  // a progress line, escaped paths and the summary on `err`
  bool nullEnds = false;     // -0: each path on `out` ends with NUL
  bool summary = false;      // --summary: the summary even when err is no terminal
};

// A path as `ls` shows it on a terminal when it holds control characters
// (a line feed, an escape sequence): quoted, each such character as
// $'\n' or $'\ooo'. Any other path as it is.
std::string TerminalPath(const std::string& path);

// What glintmend-cli shows of a batch: each written path on `out`, one per
// line and nothing else (TStandardOutputError when that fails); skipped
// files, warnings, JPEG save failures and the errors of entries on `err`, a
// write error followed by a line with its file and the system's reason, a
// JPEG error followed by libjpeg's own text; when err is a terminal, one
// line of progress that is rewritten in place; and at the end the summary
// "N written, M skipped, K failed" when err is a terminal, with --summary,
// and always after an interruption.
class TCliReporter final : public TBatchObserver {
 public:
  // An error's message as the user reads it (in the user's language).
  using TMessageText = std::function<std::string(const std::exception&)>;

  // Without `messageText`, errors say what() as it is.
  TCliReporter(std::FILE* out, std::FILE* err, TCliStreams streams, TMessageText messageText = {});

  void Progress(std::size_t index, std::size_t count, const std::string& source) override;
  void Skipped(const std::string& source) override;
  void Written(const std::string& outputPath) override;
  void JpgSaveError(const std::string& outputPath, const std::exception& error) override;
  void LosslessRefused(const std::string& source, const std::exception& error) override;

  // The error that ended the batch, at the entry being processed.
  void Failed(const std::exception& error);
  void EntryFailed(const std::string& source, const std::exception& error) override;
  void SkippedDone(const std::string& source, const std::string& doneAs, const std::string& outputOf) override;
  void SpotOutside(const std::string& source, const TSpot& spot, int width, int height) override;
  // A line "warning: text".
  void Warning(const std::string& text);
  // Takes the progress line away and, when due, prints the summary.
  void Finish(bool interrupted = false);

  std::size_t JpgSaveErrors() const noexcept { return jpgSaveErrors_; }
  std::size_t EntryFailures() const noexcept { return entryFailures_; }

 private:
  void ClearProgress();
  void ErrorLine(const std::string& text);
  // The error's message after the prefix, and for a JPEG error libjpeg's
  // own text on a second line.
  void ErrorLines(const std::string& prefix, const std::exception& error);

  std::string Message(const std::exception& error) const;

  // A path as the stream it goes to shows it.
  std::string ErrPath(const std::string& path) const;

  std::FILE* out_;
  std::FILE* err_;
  TCliStreams streams_;
  bool progressShown_ = false;
  std::string current_;
  std::size_t jpgSaveErrors_ = 0;
  std::size_t entryFailures_ = 0;
  std::size_t written_ = 0;
  std::size_t skipped_ = 0;
  TMessageText messageText_;
};

}  // namespace glintmend
