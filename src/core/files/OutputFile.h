#pragma once
#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace glintmend {

class TFileWriter;

// The file an output is written to. It never overwrites anything the user
// did not ask for, and a failure never leaves a cut-short file behind.
class TOutputFile {
 public:
  // A new file under `candidate`, created exclusively and never through a
  // symbolic link (O_CREAT | O_EXCL | O_NOFOLLOW), so that nothing can take
  // the name between its choice and the creation. While the name is taken,
  // by a file or by a symbolic link (dangling or not), the next name of the
  // output-name rule is tried (NextSaveName: img_.bmp, img__.bmp, ...): two
  // runs at once get two names. A directory of the name is no taken name:
  // EFCreateError, as for every other failure to create.
  static TOutputFile CreateNew(std::string candidate);

  // A file that replaces whatever is at `path` once it is complete: written
  // under a temporary name in the same folder, then renamed over `path`, so
  // that a symbolic link there is replaced itself, never written through.
  // EFCreateError (naming `path`) when the temporary file or the rename fails.
  static TOutputFile Replace(std::string path);

  TOutputFile(TOutputFile&& other) noexcept;
  TOutputFile& operator=(TOutputFile&&) = delete;
  // Not committed: closes and removes what was written.
  ~TOutputFile();

  // Where the output is, or will be once committed.
  const std::string& Path() const noexcept { return path_; }

  // A failure (EWriteError, with the path and the system's reason) removes
  // what was written at once; the object is then done.
  void Write(const void* data, std::size_t size);
  void WriteGather(const struct iovec* pieces, std::size_t count);
  // The same at a place of the file (a writer whose rows come in another
  // order than the file's); the file's position does not move.
  void WriteGatherAt(std::uint64_t offset, const struct iovec* pieces, std::size_t count);

  // Writes out the rest, closes, and puts a replacing file into place.
  // EWriteError or EFCreateError; after a failure nothing is left.
  void Commit();

 private:
  TOutputFile(std::string path, std::string written, int fd);
  template <typename Step>
  void Guarded(Step&& step);
  void Discard() noexcept;

  std::string path_;     // the output's name
  std::string written_;  // the name written to: path_, or a temporary name
  std::unique_ptr<TFileWriter> writer_;
  dev_t device_ = 0;     // what was created, so that only that is removed
  ino_t inode_ = 0;
  bool done_ = false;
};

}  // namespace glintmend
