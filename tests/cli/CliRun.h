/*
 * Runs the built command-line program for the tests: RunCli spawns kProgram with the given
 * arguments inside a scratch folder, sends its stdout and stderr to files there, or to a caller's
 * path and descriptor, waits for it and returns the exit status and the captured text as a TRun.
 * OutLines splits the captured stdout into lines for comparison.
 */
#pragma once
// Runs the built glintmend-cli the way a shell would, catching what it prints.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/ScratchDir.h"

extern char** environ;

namespace glintmend::testing {

inline const std::string kProgram = GLINTMEND_BINARY_DIR "/src/cli/glintmend-cli";

struct TRun {
  int status = -1;
  std::string out, err;
  std::vector<std::string> OutLines() const {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// Runs the program in `dir` with stdout and stderr caught in files there
// (stderr on `errFd` instead when one is given, stdout to `outTo`).
inline TRun RunCli(const TScratchDir& dir, const std::vector<std::string>& args, int errFd = -1,
                   const char* outTo = nullptr) {
  const std::string outPath = outTo ? outTo : dir / ".out", errPath = dir / ".err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (errFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  // The scratch folder becomes the program's working folder, so relative paths in the arguments
  // and the names it prints are relative to it.
  posix_spawn_file_actions_addchdir_np(&actions, dir.Path().c_str());
  std::vector<char*> argv{const_cast<char*>(kProgram.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  TRun run;
  const int spawned = posix_spawn(&pid, kProgram.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot run " << kProgram;
    return run;
  }
  int status = 0;
  // Retried on EINTR so that a signal to the test process does not lose the child's status; a
  // child ended by a signal gives status -1.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (!outTo) run.out = ReadFile(outPath);
  if (errFd < 0) run.err = ReadFile(errPath);
  if (!outTo) std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return run;
}

}  // namespace glintmend::testing
