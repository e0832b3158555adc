// Outputs never overwrite or write through what is at their name, and
// neither a failure nor a kill leaves a cut-short file under a name. Each
// test runs with unnamed files (O_TMPFILE) and with the hidden names of a
// file system that has none.
#include "core/files/OutputFile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/base/Errors.h"
#include "core/files/OutputNames.h"
#include "support/FileSizeLimit.h"
#include "support/ScratchDir.h"

namespace glintmend {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TFileSizeLimit;
using testing::TScratchDir;
using testing::WriteFile;

// Takes the file by value, writes the bytes and commits. Path is read afterwards because the name
// is settled only at Commit.
std::string Written(TOutputFile file, const std::string& bytes) {
  file.Write(bytes.data(), bytes.size());
  file.Commit();
  return file.Path();
}

// Runs each test once with unnamed files and once without.
class OutputFileModes : public ::testing::TestWithParam<bool> {
 protected:
  // true selects unnamed files and false hidden names; TearDown switches back to unnamed files so
  // tests that follow do not keep hidden-name mode.
  void SetUp() override { output_file_testing::SetUnnamedFiles(GetParam()); }
  void TearDown() override { output_file_testing::SetUnnamedFiles(true); }
};
// The empty prefix and the name generator label the two runs Unnamed and HiddenName.
INSTANTIATE_TEST_SUITE_P(, OutputFileModes, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Unnamed" : "HiddenName"; });

// Every entry of the folder by name, links not followed.
std::set<std::string> Entries(const TScratchDir& dir) {
  // The listing includes names that start with a dot, so hidden files a writer leaves behind show
  // up here.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.Path())) names.insert(entry.path().filename().string());
  return names;
}

// Only the last dot of the final name part counts. The dot of the folder a.d is passed over, and a
// name with no dot gets the underscore at its end.
TEST(NextSaveName, PutsOneMoreUnderscoreBeforeTheLastDotOfTheName) {
  EXPECT_EQ(NextSaveName("/a/img_.bmp"), "/a/img__.bmp");
  EXPECT_EQ(NextSaveName("/a.d/img_.jpg"), "/a.d/img__.jpg");
  EXPECT_EQ(NextSaveName("/a.d/img"), "/a.d/img_");
}

TEST_P(OutputFileModes, CreateNewTakesTheNextNameForEveryFileOrLinkInTheWay) {
  TScratchDir dir;
  WriteFile(dir / "target", "mine");
  fs::create_directory(dir / "folder");
  struct Case {
    const char* what;
    std::vector<std::string> setup;  // what sits at img_.bmp, img__.bmp, ... in turn
    std::string expected;
  };
  // Each setup entry takes the next candidate name, so a file and then a dangling link fill img_
  // and img__, and the output goes to img___. A link counts as taken whatever it points to, and
  // even when it points nowhere.
  const Case cases[] = {
      {"a free name", {}, "img_.bmp"},
      {"a file", {"file"}, "img__.bmp"},
      {"a dangling link", {"dangling"}, "img__.bmp"},
      {"a link to a file", {"link"}, "img__.bmp"},
      {"a link to a folder", {"folderlink"}, "img__.bmp"},
      {"a file, then a dangling link", {"file", "dangling"}, "img___.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string name = dir / "img_.bmp";
    for (const std::string& kind : c.setup) {
      if (kind == "file") WriteFile(name, "theirs");
      if (kind == "dangling") fs::create_symlink(dir / "nowhere", name);
      if (kind == "link") fs::create_symlink(dir / "target", name);
      if (kind == "folderlink") fs::create_symlink(dir / "folder", name);
      name = NextSaveName(name);
    }
    EXPECT_EQ(Written(TOutputFile::CreateNew(dir / "img_.bmp"), "new"), dir / c.expected);
    EXPECT_EQ(ReadFile(dir / c.expected), "new");
    // Nothing in the way was written through or replaced.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "nowhere")));
    EXPECT_EQ(ReadFile(dir / "target"), "mine");
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    if (!c.setup.empty() && c.setup[0] == "file") {
      EXPECT_EQ(ReadFile(dir / "img_.bmp"), "theirs");
    }
    // Removes every img entry so each case starts from the same folder; target, folder and the
    // never-created nowhere remain.
    for (const auto& entry : fs::directory_iterator(dir.Path()))
      if (entry.path().filename().string().rfind("img", 0) == 0) fs::remove(entry.path());
  }
}

// A directory at the requested name is not passed by as a file or link would be. CreateNew throws
// at once with the system text for the directory, and no hidden file remains.
TEST_P(OutputFileModes, CreateNewADirectoryAtTheNameIsTheCreationError) {
  TScratchDir dir;
  fs::create_directory(dir / "img_.bmp");
  try {
    TOutputFile::CreateNew(dir / "img_.bmp");
    ADD_FAILURE() << "created";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()), "ファイル \"" + (dir / "img_.bmp") + "\" を作成できません。Is a directory");
  }
  EXPECT_EQ(Entries(dir), std::set<std::string>{"img_.bmp"});
}

// Threads stand in for runs at the same time: each gets a name of its own.
TEST_P(OutputFileModes, CreateNewCreatorsAtTheSameTimeGetDifferentNames) {
  TScratchDir dir;
  // Four threads create 25 files each under one requested name; the result must be 100 distinct
  // paths, each holding its writer's thread number.
  constexpr int kThreads = 4, kEach = 25;
  std::vector<std::vector<std::string>> names(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        names[std::size_t(t)].push_back(Written(TOutputFile::CreateNew(dir / "big_.jpg"), std::to_string(t)));
    });
  for (std::thread& thread : threads) thread.join();
  std::set<std::string> all;
  for (int t = 0; t < kThreads; ++t)
    for (const std::string& name : names[std::size_t(t)]) {
      all.insert(name);
      EXPECT_EQ(ReadFile(name), std::to_string(t)) << name;
    }
  EXPECT_EQ(all.size(), std::size_t(kThreads * kEach));
}

// A link at the name, whether to a file or to nowhere, becomes a regular file, so the link's
// target keeps its bytes and the missing target is never created. A free name is simply created.
TEST_P(OutputFileModes, ReplaceReplacesTheEntryItselfAndNeverWritesThroughALink) {
  TScratchDir dir;
  WriteFile(dir / "target", "mine");
  WriteFile(dir / "__test__.bmp", "old");
  fs::create_symlink(dir / "target", dir / "__test__.jpg");
  fs::create_symlink(dir / "nowhere", dir / "dangling.bmp");
  for (const char* name : {"__test__.bmp", "__test__.jpg", "dangling.bmp", "fresh.bmp"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Written(TOutputFile::Replace(dir / name), "new"), dir / name);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / name)));
    EXPECT_EQ(ReadFile(dir / name), "new");
  }
  EXPECT_EQ(ReadFile(dir / "target"), "mine");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "nowhere")));
  EXPECT_EQ(Entries(dir), (std::set<std::string>{"__test__.bmp", "__test__.jpg", "dangling.bmp", "fresh.bmp", "target"}));
}

// Replace and Write succeed with a directory in the way; the error comes at Commit, and no hidden
// file outlives it.
TEST_P(OutputFileModes, ReplaceADirectoryInTheWayIsTheCreationErrorAndLeavesNothing) {
  TScratchDir dir;
  fs::create_directory(dir / "__test__.bmp");
  TOutputFile file = TOutputFile::Replace(dir / "__test__.bmp");
  file.Write("new", 3);
  try {
    file.Commit();
    ADD_FAILURE() << "committed";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()), "ファイル \"" + (dir / "__test__.bmp") + "\" を作成できません。Is a directory");
  }
  EXPECT_EQ(Entries(dir), std::set<std::string>{"__test__.bmp"});
}

// A 4096-byte size limit makes the 64 KiB write fail with EFBIG. EWriteError carries the requested
// path, and whether creating or replacing, the folder keeps only the old file with its old bytes.
TEST_P(OutputFileModes, AFailedWriteLeavesNothingAndTellsThePathAndTheReason) {
  const std::string big(64 * 1024, 'x');
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replacing" : "new");
    TScratchDir dir;
    WriteFile(dir / "__test__.bmp", "old");
    const std::string path = replace ? dir / "__test__.bmp" : dir / "img_.bmp";
    {
      // Leaving this block lifts the limit and destroys the uncommitted file before the folder is
      // checked.
      TFileSizeLimit limit(4096);
      TOutputFile file = replace ? TOutputFile::Replace(path) : TOutputFile::CreateNew(path);
      try {
        file.Write(big.data(), big.size());
        file.Commit();
        ADD_FAILURE() << "written";
      } catch (const EWriteError& e) {
        EXPECT_STREQ(e.what(), "ストリームへの書き込みエラー");
        EXPECT_EQ(e.Path(), path);
        EXPECT_EQ(e.ErrorCode(), EFBIG);
      }
    }
    EXPECT_EQ(Entries(dir), std::set<std::string>{"__test__.bmp"});
    EXPECT_EQ(ReadFile(dir / "__test__.bmp"), "old");
  }
}

TEST_P(OutputFileModes, NothingIsNamedUntilCommittedAndAFileNeverCommittedLeavesNothing) {
  TScratchDir dir;
  {
    TOutputFile created = TOutputFile::CreateNew(dir / "img_.bmp");
    TOutputFile replacing = TOutputFile::Replace(dir / "__test__.bmp");
    created.Write("part", 4);
    replacing.Write("part", 4);
    // While writing, only dot-prefixed entries may exist, and none at all with unnamed files;
    // leaving the block without Commit removes them.
    for (const std::string& name : Entries(dir)) EXPECT_EQ(name[0], '.') << name;
    if (GetParam()) {
      EXPECT_TRUE(Entries(dir).empty());
    }
  }
  EXPECT_TRUE(Entries(dir).empty());
}

// The name is chosen when the file is complete: one taken meanwhile (by
// another run, or by a folder) is passed by, or is the creation error.
TEST_P(OutputFileModes, ANameTakenWhileWritingIsPassedByAtCommit) {
  TScratchDir dir;
  // img_.bmp is free when the file is created. By Commit a file holds it and a dangling link holds
  // img__.bmp, so the file lands at img___.bmp.
  TOutputFile file = TOutputFile::CreateNew(dir / "img_.bmp");
  file.Write("new", 3);
  WriteFile(dir / "img_.bmp", "theirs");
  fs::create_symlink(dir / "nowhere", dir / "img__.bmp");
  file.Commit();
  EXPECT_EQ(file.Path(), dir / "img___.bmp");
  EXPECT_EQ(ReadFile(dir / "img___.bmp"), "new");
  EXPECT_EQ(ReadFile(dir / "img_.bmp"), "theirs");
  EXPECT_EQ(Entries(dir), (std::set<std::string>{"img_.bmp", "img__.bmp", "img___.bmp"}));

  TOutputFile blocked = TOutputFile::CreateNew(dir / "x_.bmp");
  blocked.Write("new", 3);
  // A directory that appears at the name makes Commit throw and leaves only the directory.
  fs::create_directory(dir / "x_.bmp");
  EXPECT_THROW(blocked.Commit(), EFCreateError);
  EXPECT_EQ(Entries(dir), (std::set<std::string>{"img_.bmp", "img__.bmp", "img___.bmp", "x_.bmp"}));
}

// The process killed at a fixed point of the writing: a name holds a whole
// file or nothing. Unnamed files leave nothing else; a hidden name may stay
// (a kill is no way out the program controls), never under an output name.
TEST_P(OutputFileModes, AKillAtAnyWriteLeavesNoFileCutShortUnderAName) {
  const std::string part(1000, 'x');
  constexpr int kWrites = 4;
  // killAt 1 to 4 kill the child at that write, and 5 lets it finish. Each file gets two writes,
  // so writes 1 and 2 belong to img_.bmp and writes 3 and 4 to the replacement of __test__.bmp.
  for (int killAt = 1; killAt <= kWrites + 1; ++killAt) {
    SCOPED_TRACE(killAt);
    TScratchDir dir;
    WriteFile(dir / "__test__.bmp", "old");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Static so the captureless hook can reach them; they are set in the forked child only.
      static int writes, stopAt;
      writes = 0;
      stopAt = killAt;
      output_file_testing::SetWriteHook([] {
        if (++writes == stopAt) ::raise(SIGKILL);
      });
      for (const char* name : {"img_.bmp", "__test__.bmp"}) {
        TOutputFile file = std::string(name) == "img_.bmp" ? TOutputFile::CreateNew(dir / name)
                                                           : TOutputFile::Replace(dir / name);
        for (int i = 0; i < kWrites / 2; ++i) file.Write(part.data(), part.size());
        file.Commit();
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const bool killed = killAt <= kWrites;
    EXPECT_EQ(WIFSIGNALED(status), killed);
    const std::string whole = part + part;
    // img_.bmp exists only when its commit came before the kill (killAt 3 or more), and then it
    // holds both parts; __test__.bmp keeps old unless the child ran to the end.
    EXPECT_EQ(fs::exists(dir / "img_.bmp"), killAt > kWrites / 2);
    if (fs::exists(dir / "img_.bmp")) {
      EXPECT_EQ(ReadFile(dir / "img_.bmp"), whole);
    }
    EXPECT_EQ(ReadFile(dir / "__test__.bmp"), killed ? "old" : whole);
    // Any other entry is left by a killed writer. It is allowed only in hidden-name mode and must
    // start with a dot.
    for (const std::string& name : Entries(dir)) {
      if (name == "img_.bmp" || name == "__test__.bmp") continue;
      EXPECT_FALSE(GetParam()) << name << " left with unnamed files";
      EXPECT_EQ(name[0], '.') << name;
    }
  }
}

}  // namespace
}  // namespace glintmend
