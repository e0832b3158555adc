#pragma once
#include <sys/mount.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "core/base/Errors.h"

namespace glintmend::testing {

// A tmpfs of 16 KiB mounted on a new folder `path` while it lives, so that
// a write that does not fit fails as on a full disk. Mounting needs
// privileges: Mounted() says whether it worked, Why() why not.
class TSmallFileSystem {
 public:
  explicit TSmallFileSystem(std::string path) : path_(std::move(path)) {
    std::filesystem::create_directory(path_);
    if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=16k") == 0) mounted_ = true;
    else why_ = SystemErrorText(errno);
  }
  TSmallFileSystem(const TSmallFileSystem&) = delete;
  TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;
  ~TSmallFileSystem() {
    if (mounted_) ::umount(path_.c_str());
  }

  bool Mounted() const noexcept { return mounted_; }
  const std::string& Why() const noexcept { return why_; }
  const std::string& Path() const noexcept { return path_; }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace glintmend::testing
