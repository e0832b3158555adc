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
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// The end of a UTF-8 text that fits in `columns`, counting every non-ASCII
// character as two columns (wide scripts), so the line never wraps.
std::string FitTail(const std::string& text, std::size_t columns) {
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

TStandardOutputError::TStandardOutputError(int errorCode)
    : std::runtime_error("standard output: " + SystemErrorText(errorCode)) {}

TCliReporter::TCliReporter(std::FILE* out, std::FILE* err, bool progress, TMessageText messageText)
    : out_(out), err_(err), progress_(progress), messageText_(std::move(messageText)) {}

std::string TCliReporter::Message(const std::exception& error) const {
  return messageText_ ? messageText_(error) : error.what();
}

void TCliReporter::Progress(std::size_t index, std::size_t count, const std::string& source) {
  current_ = source;
  if (!progress_) return;
  std::string head = "[";  // built step by step: g++ 12 -O3 warns falsely about "[" + ...
  head += std::to_string(index) + "/" + std::to_string(count) + "] ";
  const std::size_t columns = TerminalColumns(::fileno(err_));
  const std::size_t room = columns > head.size() + 2 ? columns - head.size() - 2 : 0;
  std::fprintf(err_, "\r\033[K%s%s", head.c_str(), FitTail(source, room).c_str());
  std::fflush(err_);
  progressShown_ = true;
}

void TCliReporter::Skipped(const std::string& source) {
  ErrorLine(source + ": skipped, no such file");
}

void TCliReporter::Written(const std::string& outputPath) {
  ClearProgress();
  errno = 0;
  if (std::fprintf(out_, "%s\n", outputPath.c_str()) < 0 || std::fflush(out_) != 0)
    throw TStandardOutputError(errno ? errno : EIO);
}

void TCliReporter::JpgSaveError(const std::string& outputPath, const std::exception& error) {
  ++jpgSaveErrors_;
  ErrorLines("Jpg_Save_Error: " + outputPath + ": ", error);
}

void TCliReporter::LosslessRefused(const std::string& source, const std::exception& error) {
  ++jpgSaveErrors_;
  ErrorLine(source + ": not repaired losslessly: " + Message(error));
}

void TCliReporter::Failed(const std::exception& error) {
  ErrorLines(current_.empty() ? std::string() : current_ + ": ", error);
}

void TCliReporter::Finish() { ClearProgress(); }

void TCliReporter::ClearProgress() {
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
    ErrorLine(writeError->Path() + ": " + SystemErrorText(writeError->ErrorCode()));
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
