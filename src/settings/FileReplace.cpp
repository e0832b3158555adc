#include "settings/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>

#include "core/base/Errors.h"
#include "core/files/FileIO.h"

namespace glintmend {

namespace {

// The new file until it takes the old one's place: closed and removed on
// every other way out.
class TTemporaryFile {
 public:
  TTemporaryFile(const std::string& folder, const std::string& name, const std::string& path) {
    const auto seed = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
      path_ = folder + "." + name + "." + std::to_string(::getpid()) + "-" +
              std::to_string((seed + attempt * 7919) % 1000000) + ".tmp";
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0 || errno != EEXIST) break;
    }
    if (fd_ < 0) {
      const int error = errno;
      path_.clear();  // not ours: never removed
      throw EFCreateError(FullPath(path), error);
    }
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;
  ~TTemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  int Fd() const noexcept { return fd_; }
  const std::string& Path() const noexcept { return path_; }

  void Close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) throw EWriteError();
  }
  // After the rename there is nothing left to remove.
  void Release() noexcept { path_.clear(); }

 private:
  int fd_ = -1;
  std::string path_;
};

void WriteAll(int fd, const std::uint8_t* p, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EWriteError();
    p += n;
    size -= std::size_t(n);
  }
}

// The file that is to be replaced: the one a symbolic link names.
std::string ResolveLink(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

}  // namespace

void ReplaceFileContents(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::string target = ResolveLink(path);
  struct stat old;
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists) {
    if (!S_ISREG(old.st_mode)) throw EFCreateError(FullPath(path), S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
    // Root may write anywhere, but a file nobody may write stays read-only.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
      throw EFCreateError(FullPath(path), errno);
    if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) throw EFCreateError(FullPath(path), EACCES);
  }

  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  TTemporaryFile temporary(folder, name, path);
  if (exists) {
    // The owner stays where we may hand the file to it, else the file is
    // ours; the permissions stay always.
    if (::fchown(temporary.Fd(), old.st_uid, old.st_gid) != 0) {
    }
    if (::fchmod(temporary.Fd(), old.st_mode & 07777) != 0) throw EFCreateError(FullPath(path), errno);
  }
  WriteAll(temporary.Fd(), bytes.data(), bytes.size());
  if (::fsync(temporary.Fd()) != 0) throw EWriteError();
  temporary.Close();
  if (::rename(temporary.Path().c_str(), target.c_str()) != 0) throw EFCreateError(FullPath(path), errno);
  temporary.Release();
}

}  // namespace glintmend
