#pragma once
#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/pixels/ByteBuffer.h"

namespace glintmend {

// The path made absolute (for messages), without touching the file system
// beyond the current directory.
std::string FullPath(const std::string& path);

// Existence test of output names and sources: true for anything the file
// system reports that is not a directory.
bool FileExists(const std::string& path);

// The whole file. EFOpenError when it cannot be opened or is no regular
// file (a FIFO or a device could block or never end), EReadError when it
// cannot be read.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);
void ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& into);
void ReadWholeFile(const std::string& path, TByteBuffer& into);

// A file written through a buffer. EWriteError (with the path and the
// system's reason) on a failed write; the descriptor is closed in every case.
// What a failure leaves on disk is the concern of whoever made the file
// (TOutputFile for every output).
class TFileWriter {
 public:
  // Creates the file with create-always semantics (an existing one is
  // truncated). EFCreateError when it cannot be created (no file is left).
  explicit TFileWriter(const std::string& path);
  // Takes over an open descriptor; path names the file in messages.
  TFileWriter(int fd, std::string path) noexcept;
  TFileWriter(const TFileWriter&) = delete;
  TFileWriter& operator=(const TFileWriter&) = delete;
  ~TFileWriter();

  void Write(const void* data, std::size_t size);
  // Writes the pieces in order straight from their memory (after what is
  // buffered): a large output made of many pieces is not copied.
  void WriteGather(const struct iovec* pieces, std::size_t count);
  // The same at a place of the file, after what is buffered; the file's
  // position does not move.
  void WriteGatherAt(std::uint64_t offset, const struct iovec* pieces, std::size_t count);
  // Flushes and makes the bytes durable (fsync); EWriteError on failure.
  void Sync();
  // Flushes and closes; reports a failure as EWriteError.
  void Close();
  int Descriptor() const noexcept { return fd_; }

 private:
  void Flush();
  void WriteRaw(const std::uint8_t* data, std::size_t size);
  void GatherAt(off_t offset, const struct iovec* pieces, std::size_t count);  // -1: at the position
  [[noreturn]] void Failed(int errorCode) const;
  int fd_ = -1;
  std::string path_;
  std::vector<std::uint8_t> buffer_;
};

// Create-always and write all bytes.
void WriteWholeFile(const std::string& path, const void* data, std::size_t size);

}  // namespace glintmend
