// The window program sent SIGTERM closes as its close box does: the
// settings file is written.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/ScratchDir.h"

extern char** environ;

namespace glintmend {
namespace {

namespace fs = std::filesystem;

// Whether the process catches `signal` (its handler is in place).
bool Catches(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
  return false;
}

TEST(Terminate, SigtermClosesTheWindowAndWritesTheSettings) {
  testing::TScratchDir dir;
  // A copy of its own, so that the settings file goes beside it.
  std::string program = dir / "glintmend";
  fs::copy_file(GLINTMEND_BINARY_DIR "/src/ui/glintmend", program);
  fs::permissions(program, fs::perms::owner_all);
  std::vector<std::string> variables = {"QT_QPA_PLATFORM=offscreen", "LC_ALL=C.UTF-8"};
  for (char** variable = environ; *variable; ++variable)
    if (std::string(*variable).rfind("ASAN_", 0) == 0 || std::string(*variable).rfind("UBSAN_", 0) == 0 ||
        std::string(*variable).rfind("TSAN_", 0) == 0)
      variables.push_back(*variable);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  char x[] = "X=123";
  char* argv[] = {program.data(), x, nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  for (int i = 0; i < 600 && !Catches(pid, SIGTERM); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const bool catches = Catches(pid, SIGTERM);
  ::kill(pid, catches ? SIGTERM : SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(catches) << "no handler for SIGTERM";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::ifstream settings(dir / "glintmend.ini");
  std::stringstream text;
  text << settings.rdbuf();
  EXPECT_NE(text.str().find("X=123"), std::string::npos) << text.str();
}

}  // namespace
}  // namespace glintmend
