#pragma once
#include <cstddef>
#include <cstdio>
#include <exception>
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

// What glintmend-cli shows of a batch: each written path on `out`, one per
// line and nothing else (TStandardOutputError when that fails); skipped
// files, JPEG save failures and the error that ended the batch on `err`, a
// write error followed by a line with its file and the system's reason, a
// JPEG error followed by libjpeg's own text; and, when `progress` is on (err
// is a terminal), one line of progress that is rewritten in place.
class TCliReporter final : public TBatchObserver {
 public:
  TCliReporter(std::FILE* out, std::FILE* err, bool progress);

  void Progress(std::size_t index, std::size_t count, const std::string& source) override;
  void Skipped(const std::string& source) override;
  void Written(const std::string& outputPath) override;
  void JpgSaveError(const std::string& outputPath, const std::exception& error) override;
  void LosslessRefused(const std::string& source, const std::exception& error) override;

  // The error that ended the batch, at the entry being processed.
  void Failed(const std::exception& error);
  // Takes the progress line away.
  void Finish();

  std::size_t JpgSaveErrors() const noexcept { return jpgSaveErrors_; }

 private:
  void ClearProgress();
  void ErrorLine(const std::string& text);
  // The error's message after the prefix, and for a JPEG error libjpeg's
  // own text on a second line.
  void ErrorLines(const std::string& prefix, const std::exception& error);

  std::FILE* out_;
  std::FILE* err_;
  bool progress_;
  bool progressShown_ = false;
  std::string current_;
  std::size_t jpgSaveErrors_ = 0;
};

}  // namespace glintmend
