/*
 * Reads whole regular files into a byte buffer and writes files through a 1 MiB buffer over POSIX
 * descriptors, turning every failure into the program's error types with the full path. ReadInto
 * serves both buffer kinds behind ReadWholeFile. TFileWriter collects small writes in buffer_ and
 * sends large blocks and gathered pieces straight to the descriptor. It flushes buffer_ before
 * every gather, fsync and close, so bytes leave in the order they were given. Failed always
 * throws.
 */
#include "core/files/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <limits>
#include <utility>

#include "core/base/Errors.h"

namespace glintmend {

namespace {

// A write that would push the buffer past this size flushes it first; a block of this size or more
// then bypasses the buffer.
constexpr std::size_t kWriteBuffer = 1 << 20;
// No picture or settings file we read comes near this.
constexpr std::uint64_t kMaxFileBytes = 0x7FFFFFFF;

// Closes a descriptor on every way out of a scope.
struct TFd {
  int fd;
  explicit TFd(int f) : fd(f) {}
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::string FullPath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  // When the path cannot be made absolute (the current directory is gone, say), it is returned as
  // given.
  return ec ? path : full.lexically_normal().string();
}

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return !S_ISDIR(st.st_mode);
  // These errors mean no entry can be at the path. Other failures fall through to lstat, which
  // does not follow a final symbolic link.
  if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) return false;
  // Some other failure: does the entry itself exist as a non-directory?
  if (::lstat(path.c_str(), &st) == 0) return !S_ISDIR(st.st_mode);
  return false;
}

namespace {

template <class Buffer>
void ReadInto(const std::string& path, Buffer& into) {
  // Non-blocking, so that opening a FIFO does not wait for a writer.
  TFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.fd < 0) throw EFOpenError(FullPath(path), errno);
  struct stat st;
  if (::fstat(file.fd, &st) != 0) throw EReadError();
  if (S_ISDIR(st.st_mode)) throw EFOpenError(FullPath(path), EISDIR);
  // Pipes and devices may never end (/dev/zero): only regular files are read.
  if (!S_ISREG(st.st_mode)) throw EFOpenError(FullPath(path), EINVAL);
  if (std::uint64_t(st.st_size) > kMaxFileBytes) throw EFOpenError(FullPath(path), EFBIG);
  ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
  // Room for the whole file and one byte more, so that the end shows in
  // the first read; a file that grows meanwhile is read on.
  into.clear();
  into.resize(std::size_t(st.st_size) + 1);
  std::size_t used = 0;
  for (;;) {
    // Example: a 100-byte file gets 101 bytes, the first read returns 100 and the next 0. Had it
    // grown to 101 bytes, the full buffer doubles to 202 and reading goes on.
    if (used == into.size()) into.resize(into.size() * 2);
    const ssize_t n = ::read(file.fd, into.data() + used, into.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The buffer is cleared so that a caller catching the error never sees partial data.
      into.clear();
      throw EReadError();
    }
    if (n == 0) break;
    used += std::size_t(n);
  }
  into.resize(used);
}

}  // namespace

void ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& into) { ReadInto(path, into); }

void ReadWholeFile(const std::string& path, TByteBuffer& into) { ReadInto(path, into); }

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  std::vector<std::uint8_t> data;
  ReadWholeFile(path, data);
  return data;
}

TFileWriter::TFileWriter(const std::string& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) throw EFCreateError(FullPath(path), errno);
}

TFileWriter::TFileWriter(int fd, std::string path) noexcept : fd_(fd), path_(std::move(path)) {}

void TFileWriter::Failed(int errorCode) const { throw EWriteError(FullPath(path_), errorCode); }

TFileWriter::~TFileWriter() {
  if (fd_ >= 0) ::close(fd_);
}

void TFileWriter::WriteRaw(const std::uint8_t* p, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Failed(errno);
    // A write of zero bytes when some remain is taken as a full disk, which also keeps the loop
    // from spinning.
    if (n == 0) Failed(ENOSPC);
    p += n;
    size -= std::size_t(n);
  }
}

void TFileWriter::Flush() {
  WriteRaw(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void TFileWriter::Write(const void* data, std::size_t size) {
  if (fd_ < 0) Failed(EBADF);
  const auto* p = static_cast<const std::uint8_t*>(data);
  // Example: with 900 KiB buffered, a 200 KiB write exceeds 1 MiB, so the buffer is flushed and
  // the 200 KiB are buffered. A 2 MiB write is flushed past and written directly.
  if (buffer_.size() + size > kWriteBuffer) {
    Flush();
    if (size >= kWriteBuffer) {  // large blocks go straight through
      WriteRaw(p, size);
      return;
    }
  }
  buffer_.insert(buffer_.end(), p, p + size);
}

void TFileWriter::WriteGather(const struct iovec* pieces, std::size_t count) { GatherAt(-1, pieces, count); }

void TFileWriter::WriteGatherAt(std::uint64_t offset, const struct iovec* pieces, std::size_t count) {
  if (offset > std::uint64_t(std::numeric_limits<off_t>::max())) Failed(EFBIG);
  GatherAt(off_t(offset), pieces, count);
}

void TFileWriter::GatherAt(off_t offset, const struct iovec* pieces, std::size_t count) {
  if (fd_ < 0) Failed(EBADF);
  Flush();
  // The pieces are copied because they are advanced in place below; the caller's array stays as it
  // was.
  std::vector<struct iovec> rest(pieces, pieces + count);
  std::size_t first = 0;
  while (first < rest.size()) {
    if (rest[first].iov_len == 0) {
      ++first;
      continue;
    }
    // At most IOV_MAX pieces go in one call; the rest are written in later turns of the loop.
    const int n = int(std::min<std::size_t>(rest.size() - first, IOV_MAX));
    ssize_t written = offset < 0 ? ::writev(fd_, rest.data() + first, n)
                                 : ::pwritev(fd_, rest.data() + first, n, offset);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) Failed(errno);
    if (written == 0) Failed(ENOSPC);
    // pwritev leaves the file position alone, so the offset for the next call is advanced here.
    if (offset >= 0) offset += written;
    // Skip what went out; a piece written in part starts further on.
    while (first < rest.size() && std::size_t(written) >= rest[first].iov_len) {
      written -= ssize_t(rest[first].iov_len);
      ++first;
    }
    if (written > 0) {
      rest[first].iov_base = static_cast<std::uint8_t*>(rest[first].iov_base) + written;
      rest[first].iov_len -= std::size_t(written);
    }
  }
}

void TFileWriter::Sync() {
  if (fd_ < 0) Failed(EBADF);
  Flush();
  while (::fsync(fd_) != 0)
    if (errno != EINTR) Failed(errno);
}

void TFileWriter::Close() {
  if (fd_ < 0) return;
  Flush();
  const int fd = fd_;
  // fd_ is reset before close so that neither a throw from Failed nor the destructor closes the
  // descriptor a second time.
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) Failed(errno);
}

void WriteWholeFile(const std::string& path, const void* data, std::size_t size) {
  TFileWriter writer(path);
  writer.Write(data, size);
  writer.Close();
}

}  // namespace glintmend
