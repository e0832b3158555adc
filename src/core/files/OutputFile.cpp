#include "core/files/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <random>
#include <utility>

#include "core/base/Errors.h"
#include "core/files/FileIO.h"
#include "core/files/OutputNames.h"

namespace glintmend {

namespace {

std::atomic<void (*)()> writeHook{nullptr};
std::atomic<bool> unnamedFiles{true};

int OpenRetrying(const char* path, int flags) {
  int fd;
  do fd = ::open(path, flags, 0666);
  while (fd < 0 && errno == EINTR);
  return fd;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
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

// Gives an unnamed file (O_TMPFILE) the name `name`; 0 or the error. The
// link through /proc needs no privilege; AT_EMPTY_PATH is the way where
// /proc is missing.
int LinkUnnamed(int fd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  const int error = errno;
  if (error != ENOENT || ::access("/proc/self/fd", F_OK) == 0) return error;
  return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// The file a symbolic link names, or path itself.
std::string ResolveLink(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

}  // namespace

namespace output_file_testing {
void SetWriteHook(void (*hook)()) { writeHook = hook; }
void SetUnnamedFiles(bool on) { unnamedFiles = on; }
}  // namespace output_file_testing

TOutputFile::TOutputFile(std::string path, std::string target, TNaming naming)
    : path_(std::move(path)), target_(std::move(target)), folder_(FolderOf(target_)), naming_(naming) {}

TOutputFile::TOutputFile(TOutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      target_(std::move(other.target_)),
      folder_(std::move(other.folder_)),
      temporary_(std::move(other.temporary_)),
      naming_(other.naming_),
      writer_(std::move(other.writer_)),
      device_(other.device_),
      inode_(other.inode_),
      done_(other.done_) {
  other.done_ = true;
}

TOutputFile::~TOutputFile() {
  if (!done_) Discard();
}

// The file, unnamed where the file system allows, else under a hidden name.
// EFCreateError (naming the output) when the folder takes no new file.
void TOutputFile::Open() {
  int fd = -1;
  if (unnamedFiles) {
    fd = OpenRetrying(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC);
    // EISDIR: a kernel without O_TMPFILE; EOPNOTSUPP: a file system without.
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
      throw EFCreateError(FullPath(path_), errno);
  }
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary_ = TemporaryNameFor(target_);
    fd = OpenRetrying(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) break;
    const int error = errno;
    temporary_.clear();  // not ours: never removed
    if (error != EEXIST || attempt == 100) throw EFCreateError(FullPath(path_), error);
  }
  writer_ = std::make_unique<TFileWriter>(fd, path_);
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
}

TOutputFile TOutputFile::CreateNew(std::string candidate) {
  // A directory there ends it before anything is written.
  struct stat st;
  if (::lstat(candidate.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw EFCreateError(FullPath(candidate), EISDIR);
  std::string target = candidate;
  TOutputFile file(std::move(candidate), std::move(target), TNaming::New);
  file.Open();
  return file;
}

TOutputFile TOutputFile::Replace(std::string path) {
  std::string target = path;
  TOutputFile file(std::move(path), std::move(target), TNaming::Replace);
  file.Open();
  return file;
}

TOutputFile TOutputFile::ReplaceContents(std::string path) {
  std::string target = ResolveLink(path);
  struct stat old;
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists) {
    if (!S_ISREG(old.st_mode)) throw EFCreateError(FullPath(path), S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
    // Root may write anywhere, but a file nobody may write stays read-only.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) throw EFCreateError(FullPath(path), errno);
    if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) throw EFCreateError(FullPath(path), EACCES);
  }
  TOutputFile file(std::move(path), std::move(target), TNaming::Replace);
  file.Open();
  if (exists) {
    const int fd = file.writer_->Descriptor();
    // The owner stays where we may hand the file to it, else the file is
    // ours; the permissions stay always.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) throw EFCreateError(FullPath(file.path_), errno);
  }
  return file;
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
  if (auto hook = writeHook.load()) hook();
}

void TOutputFile::WriteGather(const struct iovec* pieces, std::size_t count) {
  Guarded([&] { writer_->WriteGather(pieces, count); });
  if (auto hook = writeHook.load()) hook();
}

void TOutputFile::WriteGatherAt(std::uint64_t offset, const struct iovec* pieces, std::size_t count) {
  Guarded([&] { writer_->WriteGatherAt(offset, pieces, count); });
  if (auto hook = writeHook.load()) hook();
}

// Links the file under the first name of the rule that is free. linkat and
// link never replace, so a name taken since it was chosen is passed by.
void TOutputFile::NameNew() {
  for (;;) {
    const int error = temporary_.empty() ? LinkUnnamed(writer_->Descriptor(), path_)
                                         : (::link(temporary_.c_str(), path_.c_str()) == 0 ? 0 : errno);
    if (error == 0) break;
    if (error != EEXIST) throw EFCreateError(FullPath(path_), error);
    struct stat st;
    if (::lstat(path_.c_str(), &st) != 0) {
      const int lstatError = errno;
      if (lstatError == ENOENT) continue;  // gone again: the name is free
      throw EFCreateError(FullPath(path_), lstatError);
    }
    // A directory is no output name that could be taken instead.
    if (S_ISDIR(st.st_mode)) throw EFCreateError(FullPath(path_), EISDIR);
    path_ = NextSaveName(path_);
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}

// Puts the file in place of target_ by rename, which replaces in one step;
// an unnamed file first gets a hidden name to rename from.
void TOutputFile::NameReplacing() {
  if (temporary_.empty()) {
    for (int attempt = 0;; ++attempt) {
      std::string hidden = TemporaryNameFor(target_);
      const int error = LinkUnnamed(writer_->Descriptor(), hidden);
      if (error == 0) {
        temporary_ = std::move(hidden);
        break;
      }
      if (error != EEXIST || attempt == 100) throw EFCreateError(FullPath(path_), error);
    }
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) throw EFCreateError(FullPath(path_), errno);
  temporary_.clear();
}

void TOutputFile::Commit() {
  Guarded([&] {
    writer_->Sync();
    if (naming_ == TNaming::New) NameNew();
    else NameReplacing();
    writer_->Close();
  });
  done_ = true;
}

void TOutputFile::Commit(std::string candidate) {
  if (!done_) path_ = std::move(candidate);
  Commit();
}

void TOutputFile::Discard() noexcept {
  done_ = true;
  writer_.reset();  // closes: an unnamed file is gone with it
  // Only the file made here: should the name have been given to another
  // file meanwhile, that one stays.
  struct stat st;
  if (!temporary_.empty() && ::lstat(temporary_.c_str(), &st) == 0 && st.st_dev == device_ &&
      st.st_ino == inode_)
    ::unlink(temporary_.c_str());
}

}  // namespace glintmend
