#include "core/files/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>

#include "core/base/Errors.h"
#include "core/files/FileIO.h"
#include "core/files/OutputNames.h"

namespace glintmend {

namespace {

constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

int OpenExclusive(const std::string& path) {
  int fd;
  do fd = ::open(path.c_str(), kCreateFlags, 0666);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// A name beside path that nobody uses: hidden, with the process and a
// random part, so that it never looks like an output.
std::string TemporaryNameFor(const std::string& path) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(random() % 1000000000) +
         ".tmp";
}

}  // namespace

TOutputFile::TOutputFile(std::string path, std::string written, int fd)
    : path_(std::move(path)), written_(std::move(written)), writer_(std::make_unique<TFileWriter>(fd, path_)) {
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
}

TOutputFile::TOutputFile(TOutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      written_(std::move(other.written_)),
      writer_(std::move(other.writer_)),
      device_(other.device_),
      inode_(other.inode_),
      done_(other.done_) {
  other.done_ = true;
}

TOutputFile::~TOutputFile() {
  if (!done_) Discard();
}

TOutputFile TOutputFile::CreateNew(std::string candidate) {
  for (;;) {
    const int fd = OpenExclusive(candidate);
    if (fd >= 0) {
      std::string written = candidate;
      return TOutputFile(std::move(candidate), std::move(written), fd);
    }
    const int error = errno;
    if (error != EEXIST) throw EFCreateError(FullPath(candidate), error);
    struct stat st;
    if (::lstat(candidate.c_str(), &st) != 0) {
      const int lstatError = errno;
      if (lstatError == ENOENT) continue;  // gone again: the name is free
      throw EFCreateError(FullPath(candidate), lstatError);
    }
    // A directory is no output name that could be taken instead.
    if (S_ISDIR(st.st_mode)) throw EFCreateError(FullPath(candidate), EISDIR);
    candidate = NextSaveName(candidate);
  }
}

TOutputFile TOutputFile::Replace(std::string path) {
  for (int attempt = 0;; ++attempt) {
    std::string temporary = TemporaryNameFor(path);
    const int fd = OpenExclusive(temporary);
    if (fd >= 0) return TOutputFile(std::move(path), std::move(temporary), fd);
    const int error = errno;
    if (error != EEXIST || attempt == 100) throw EFCreateError(FullPath(path), error);
  }
}

template <typename Step>
void TOutputFile::Guarded(Step&& step) {
  if (done_) throw EWriteError(FullPath(path_), EBADF);
  try {
    step();
  } catch (...) {
    Discard();  // at once: the caller may keep this object a while
    throw;
  }
}

void TOutputFile::Write(const void* data, std::size_t size) {
  Guarded([&] { writer_->Write(data, size); });
}

void TOutputFile::WriteGather(const struct iovec* pieces, std::size_t count) {
  Guarded([&] { writer_->WriteGather(pieces, count); });
}

void TOutputFile::WriteGatherAt(std::uint64_t offset, const struct iovec* pieces, std::size_t count) {
  Guarded([&] { writer_->WriteGatherAt(offset, pieces, count); });
}

void TOutputFile::Commit() {
  Guarded([&] {
    writer_->Close();
    if (written_ != path_ && ::rename(written_.c_str(), path_.c_str()) != 0) {
      const int error = errno;
      throw EFCreateError(FullPath(path_), error);
    }
  });
  done_ = true;
}

void TOutputFile::Discard() noexcept {
  done_ = true;
  writer_.reset();  // closes
  // Only the file made here: should the name have been given to another
  // file meanwhile, that one stays.
  struct stat st;
  if (::lstat(written_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_)
    ::unlink(written_.c_str());
}

}  // namespace glintmend
