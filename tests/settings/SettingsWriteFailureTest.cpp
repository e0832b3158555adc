/*
 * Checks that WriteSettings, when it cannot save, throws the expected error type with its exact
 * message and leaves the old file byte for byte, with no other entry left in the folder. It also
 * checks that a successful save through a symbolic link keeps the link and the target's mode.
 * Cases that need a non-root user, a file size limit or a private tmpfs run in a forked child
 * through RunInChild. This keeps the uid change, rlimit and mount out of the test process.
 */
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <functional>

#include "FakeWindow.h"
#include "support/ScratchDir.h"
#include "core/base/Errors.h"
#include "core/files/FileIO.h"

namespace glintmend {
namespace {

using testing::TScratchDir;
using testing::WriteFile;
using testing::ReadFile;
using testing::FolderEntries;

const std::string kOldFile = "[Mine]\r\nkeep=me\r\n[Pos]\r\nX=7\r\n";

// Runs body in a child process and gives its exit code (-1 when it did not
// exit). With drop set, the child runs without root's rights (as nobody)
// when the tests run as root, so that permissions bind it.
int RunInChild(bool drop, const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (drop && ::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      // Without a passwd entry for nobody, 65534 is used for both ids.
      const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
      const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
      // Groups and gid must be dropped before setuid, since a non-root process can no longer
      // change them; exit code 90 marks a failed drop.
      if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(90);
    }
    // Exit code 91 is never returned by a body that completes; 92 marks any exception. _exit keeps
    // the child from running the parent's exit handlers.
    int code = 91;
    try {
      code = body();
    } catch (...) {
      code = 92;
    }
    ::_exit(code);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  // Death by a signal also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// 0 when WriteSettings raises exactly the error expected.
template <class Error>
int ExpectWriteError(const std::string& path, const std::string& message) {
  TFakeWindow window;
  try {
    WriteSettings(path, window);
  } catch (const Error& e) {
    return e.what() == message ? 0 : 1;
  }
  return 2;
}

class SettingsWriteFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(folder_.Path().c_str(), 0755);  // reachable for the unprivileged child
    path_ = folder_ / "glintmend.ini";
    WriteFile(path_, kOldFile);
  }
  // The old file as it was, and nothing else left in the folder.
  void ExpectOldFileIntact() {
    EXPECT_EQ(ReadFile(path_), kOldFile);
    // Any temporary or backup file left beside the old one fails this check.
    EXPECT_EQ(FolderEntries(folder_.Path()), std::vector<std::string>{"glintmend.ini"});
  }

  TScratchDir folder_;
  std::string path_;
};

TEST_F(SettingsWriteFailure, ReadOnlyFileRaisesCreateError) {
  ::chmod(path_.c_str(), 0444);
  TFakeWindow window;
  try {
    WriteSettings(path_, window);
    ADD_FAILURE() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_STREQ(e.what(), EFCreateError(path_, EACCES).what());
    // rfind with position 0 is a prefix test: the message must begin with the quoted path in this
    // wording.
    EXPECT_EQ(std::string(e.what()).rfind("ファイル \"" + path_ + "\" を作成できません。", 0), 0u);
  }
  ExpectOldFileIntact();
  struct stat st;
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  // A failed save must not change the file's mode either.
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  // The next start reads the old values.
  TFakeWindow next;
  ReadSettings(path_, next);
  EXPECT_EQ(next.x.Position(), 7);
}

TEST_F(SettingsWriteFailure, FolderWithoutWriteAccessRaisesCreateError) {
  ::chmod(path_.c_str(), 0666);  // the file itself may be written
  ::chmod(folder_.Path().c_str(), 0555);
  // The child drops root, because root would ignore these mode bits.
  EXPECT_EQ(RunInChild(true, [&] { return ExpectWriteError<EFCreateError>(path_, EFCreateError(path_, EACCES).what()); }), 0);
  ::chmod(folder_.Path().c_str(), 0755);
  ExpectOldFileIntact();
}

TEST_F(SettingsWriteFailure, PathUnderAFileRaisesCreateError) {
  const std::string path = path_ + "/glintmend.ini";
  // Creating below a regular file fails with ENOTDIR.
  EXPECT_EQ(ExpectWriteError<EFCreateError>(path, EFCreateError(path, ENOTDIR).what()), 0);
  ExpectOldFileIntact();
}

TEST_F(SettingsWriteFailure, UnreadableFileRaisesOpenError) {
  ::chmod(path_.c_str(), 0200);
  // Built by hand: unlike the create error, this message has no quotes around the path and ends
  // with a space.
  const std::string message = "ファイル " + path_ + " は開けません。 " + SystemErrorText(EACCES) + " ";
  EXPECT_EQ(RunInChild(true, [&] { return ExpectWriteError<EFOpenError>(path_, message); }), 0);
  ::chmod(path_.c_str(), 0644);
  ExpectOldFileIntact();
}

TEST_F(SettingsWriteFailure, FolderInPlaceOfTheFileRaisesOpenError) {
  const std::string path = folder_ / "sub";
  std::filesystem::create_directory(path);
  // Opening a folder fails with EISDIR.
  EXPECT_EQ(ExpectWriteError<EFOpenError>(path, EFOpenError(path, EISDIR).what()), 0);
  // The save must not create anything inside the folder in its place.
  EXPECT_TRUE(std::filesystem::is_empty(path));
}

TEST_F(SettingsWriteFailure, ShortWriteRaisesWriteErrorAndKeepsTheOldFile) {
  // The file size limit stands in for a full disk: writes stop after 16 bytes.
  EXPECT_EQ(RunInChild(false, [&] {
              // With SIGXFSZ ignored, passing the limit makes the write fail with EFBIG instead of
              // killing the child.
              std::signal(SIGXFSZ, SIG_IGN);
              const rlimit limit{16, 16};
              // The limit only binds new writes, so the existing 29-byte old file stays readable.
              if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 80;
              return ExpectWriteError<EWriteError>(path_, EWriteError().what());
            }),
            0);
  ExpectOldFileIntact();
}

TEST_F(SettingsWriteFailure, FullFileSystemRaisesWriteErrorAndKeepsTheOldFile) {
  // A small file system of the child's own, gone when the child ends.
  const std::string small = folder_ / "small";
  std::filesystem::create_directory(small);
  const int code = RunInChild(false, [&] {
    // A new mount namespace with / made recursively private keeps the tmpfs from showing outside
    // the child. Code 77 means this is not permitted here and becomes a skip.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0)
      return 77;
    const std::string path = small + "/glintmend.ini";
    WriteFile(path, kOldFile);
    {
      std::ofstream filler(small + "/filler", std::ios::binary);
      const std::string block(4096, 'f');
      // 64 blocks of 4096 bytes exceed the 16k tmpfs, so the loop stops once the stream fails and
      // the file system is full.
      for (int i = 0; i < 64 && filler.write(block.data(), block.size()); ++i) {
      }
    }
    const int result = ExpectWriteError<EWriteError>(path, EWriteError().what());
    // Codes 3 and 4 tell a changed old file apart from an entry left behind.
    if (ReadFile(path) != kOldFile) return 3;
    auto entries = FolderEntries(small);
    std::sort(entries.begin(), entries.end());
    if (entries != std::vector<std::string>{"filler", "glintmend.ini"}) return 4;
    return result;
  });
  if (code == 77) GTEST_SKIP() << "no private mount of a small file system here";
  EXPECT_EQ(code, 0);
}

TEST_F(SettingsWriteFailure, ReplacingKeepsPermissionsAndLinks) {
  ::chmod(path_.c_str(), 0640);
  const std::string link = folder_ / "link.ini";
  ASSERT_EQ(::symlink("glintmend.ini", link.c_str()), 0);
  TFakeWindow window;
  WriteSettings(link, window);
  // The [Mine] section survives, followed by a blank line; only [Pos] is rewritten, from 7 to 50.
  EXPECT_EQ(ReadFile(path_).rfind("[Mine]\r\nkeep=me\r\n\r\n[Pos]\r\nX=50\r\n", 0), 0u);
  struct stat st;
  // lstat inspects the link itself, which must not have been replaced by a regular file.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  // The target keeps its 0640 mode after being replaced.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  auto entries = FolderEntries(folder_.Path());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"glintmend.ini", "link.ini"}));
}

}  // namespace
}  // namespace glintmend
