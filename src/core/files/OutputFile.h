#pragma once
#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace glintmend {

class TFileWriter;

// The one writer of every file the program makes: outputs, the fixed test
// names and the settings file. A file is written unnamed in the folder of
// its name (O_TMPFILE) and given its name only once complete, so that
// nothing under that name is ever cut short, even when the process is
// killed; a kill leaves nothing else behind either. Where the file system
// has no unnamed files, a hidden temporary name in the same folder stands
// in, removed on every way out the program controls.
//
// Every file is flushed to the disk (fsync) before it takes its name, so
// that after a power cut a name holds the whole file or is gone: a name
// holding a file cut short would be taken as done by --skip-done and never
// made again. On 20 photos of 12 MP (--jobs 2) it cost nothing measurable:
// wall time with/without 0.93 for 720 MB of BMP outputs, 1.03 for JPEG
// outputs (medians of 5 alternated runs; the disk's own write-back is the
// bound either way).
class TOutputFile {
 public:
  // A new file for the name `candidate`. Commit links it under that name,
  // which fails when anything is there (linkat never replaces): while the
  // name is taken, by a file or by a symbolic link (dangling or not), the
  // next name of the output-name rule is tried (NextSaveName: img_.bmp,
  // img__.bmp, ...), so two runs at once get two names and nothing is
  // overwritten or written through. A directory at the name is no taken
  // name: EFCreateError (EISDIR), here when it is there already, else at
  // Commit, as for every other failure to create.
  static TOutputFile CreateNew(std::string candidate);

  // A file that replaces whatever is at `path` once it is complete (the
  // fixed test names): renamed over it, so that a symbolic link there is
  // replaced itself, never written through. EFCreateError (naming `path`)
  // when the file cannot be made or put in place.
  static TOutputFile Replace(std::string path);

  // A file that takes the place of the file at `path` keeping what makes it
  // that file (the settings file): a symbolic link stays and the file it
  // names is replaced; the owner (where we may) and the permissions stay.
  // EFCreateError when the file is no regular file or may not be written
  // (no write permission bit at all refuses root too).
  static TOutputFile ReplaceContents(std::string path);

  TOutputFile(TOutputFile&& other) noexcept;
  TOutputFile& operator=(TOutputFile&&) = delete;
  // Not committed: closes and drops what was written.
  ~TOutputFile();

  // The output's name: the candidate until Commit, then the name it took.
  const std::string& Path() const noexcept { return path_; }

  // A failure (EWriteError, with the path and the system's reason) drops
  // what was written at once; the object is then done.
  void Write(const void* data, std::size_t size);
  void WriteGather(const struct iovec* pieces, std::size_t count);
  // The same at a place of the file (a writer whose rows come in another
  // order than the file's); the file's position does not move.
  void WriteGatherAt(std::uint64_t offset, const struct iovec* pieces, std::size_t count);

  // Writes out the rest, flushes it to the disk and names the file.
  // EWriteError or EFCreateError; after a failure nothing is left.
  void Commit();
  // The same with the name rule started at `candidate` instead (a new
  // file whose name is only known once it is complete; the same folder).
  void Commit(std::string candidate);

 private:
  enum class TNaming { New, Replace };
  TOutputFile(std::string path, std::string target, TNaming naming);
  template <typename Step>
  void Guarded(Step&& step);
  void Open();
  void NameNew();
  void NameReplacing();
  void Discard() noexcept;

  std::string path_;       // the output's name
  std::string target_;     // the file that is replaced (ReplaceContents: a link's target)
  std::string folder_;     // where the file is made, "." for a bare name
  std::string temporary_;  // the hidden name written to; empty for an unnamed file
  TNaming naming_;
  std::unique_ptr<TFileWriter> writer_;
  dev_t device_ = 0;       // what was created, so that only that is removed
  ino_t inode_ = 0;
  bool done_ = false;
};

// For tests that need fixed points or paths otherwise out of reach.
namespace output_file_testing {
// Called after every write to an output, on the writing thread (a test
// stops the process at its k-th call); nullptr: none.
void SetWriteHook(void (*hook)());
// false: every file is made under a hidden name, as on a file system
// without unnamed files.
void SetUnnamedFiles(bool on);
}  // namespace output_file_testing

}  // namespace glintmend
