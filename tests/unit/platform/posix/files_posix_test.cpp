// The POSIX text files on a real file system, in a temporary directory: an
// output's new file beside its name, the rename that commits it, the modes
// and links it keeps, devices written in place, the same-file test, the
// kinds of file a reader refuses, and the removal a signal makes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/posix/posix_backend.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Every entry of the directory, hidden ones included, sorted.
std::vector<std::string> entries(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t mode_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class PosixFiles : public ::testing::Test {
 protected:
  void SetUp() override { mask_ = umask(022); }
  void TearDown() override { umask(mask_); }

  // Writes text to a new output for path and commits it; false when the
  // commit failed.
  static bool write_output(const std::string& path, const std::string& text) {
    plat::OwnedTextFile out(plat::text_create(path.c_str()));
    if (!out) return false;
    plat::text_write(out.get(), text);
    return plat::text_commit(out.get());
  }

  TempDir dir;

 private:
  mode_t mask_ = 0;
};

TEST_F(PosixFiles, AnOutputTakesItsNameOnlyAtCommit) {
  plat::OwnedTextFile out(plat::text_create(dir.file("out.txt").c_str()));
  ASSERT_TRUE(out);
  plat::text_write(out.get(), "one\ntwo\n");
  std::vector<std::string> before = entries(dir);
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0].rfind(".out.txt.", 0), 0u) << "a hidden new file beside its name: " << before[0];
  ASSERT_TRUE(plat::text_commit(out.get()));
  EXPECT_EQ(entries(dir), std::vector<std::string>{"out.txt"});
  EXPECT_EQ(dir.read("out.txt"), "one\r\ntwo\r\n");
  EXPECT_EQ(mode_of(dir.file("out.txt")), 0644u) << "0666 less the umask";
  // Still open: read back what was committed.
  plat::text_rewind(out.get());
  std::string back;
  for (int c; (c = plat::text_getc(out.get())) != plat::TEXT_EOF;) back += static_cast<char>(c);
  EXPECT_EQ(back, "one\ntwo\n");
}

TEST_F(PosixFiles, AnOutputClosedBeforeCommitLeavesNoTrace) {
  for (bool old_file : {false, true}) {
    if (old_file) dir.write("out.txt", "old");
    plat::TextFile* out = plat::text_create(dir.file("out.txt").c_str());
    ASSERT_NE(out, nullptr);
    plat::text_write(out, "new");
    plat::text_close(out);
    EXPECT_EQ(entries(dir), old_file ? std::vector<std::string>{"out.txt"} : std::vector<std::string>{});
    if (old_file) {
      EXPECT_EQ(dir.read("out.txt"), "old");
    }
  }
}

TEST_F(PosixFiles, AReplacedFileKeepsItsMode) {
  dir.write("out.txt", "old");
  ASSERT_EQ(chmod(dir.file("out.txt").c_str(), 0640), 0);
  ASSERT_TRUE(write_output(dir.file("out.txt"), "new"));
  EXPECT_EQ(dir.read("out.txt"), "new");
  EXPECT_EQ(mode_of(dir.file("out.txt")), 0640u);
}

// Through a symbolic link the target is replaced, beside itself, and the
// link stays a link; a link to no file yet creates its target.
TEST_F(PosixFiles, ThroughALinkTheTargetIsReplaced) {
  fs::create_directory(dir.file("real"));
  dir.write("real/table.txt", "old");
  ASSERT_EQ(symlink("real/table.txt", dir.file("near").c_str()), 0);
  ASSERT_EQ(symlink("near", dir.file("chain").c_str()), 0);
  ASSERT_EQ(symlink("real/later.txt", dir.file("dangling").c_str()), 0);
  ASSERT_TRUE(write_output(dir.file("chain"), "new"));
  ASSERT_TRUE(write_output(dir.file("dangling"), "made"));
  EXPECT_EQ(dir.read("real/table.txt"), "new");
  EXPECT_EQ(dir.read("real/later.txt"), "made");
  for (const char* link : {"near", "chain", "dangling"}) EXPECT_TRUE(fs::is_symlink(dir.file(link))) << link;
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"chain", "dangling", "near", "real"}));
  auto real = fs::directory_iterator(dir.file("real"));
  EXPECT_EQ(std::distance(begin(real), end(real)), 2);
}

TEST_F(PosixFiles, ADeviceIsWrittenInPlace) {
  ASSERT_TRUE(write_output("/dev/null", "text"));
  EXPECT_TRUE(plat::is_device("/dev/null"));

  plat::OwnedTextFile full(plat::text_create("/dev/full"));
  ASSERT_TRUE(full);
  plat::text_write(full.get(), "text");
  EXPECT_FALSE(plat::text_commit(full.get()));
  EXPECT_STREQ(plat::text_error(full.get()), "No space left on device");
}

// A device, a process's own stream and a name directly in /dev/ that names
// nothing are written where they are; any other name, under /dev/ too, is
// replaced whole.
TEST_F(PosixFiles, WhichOutputsAreWrittenInPlace) {
  struct Case {
    std::string path;
    bool in_place;
  };
  const std::vector<Case> cases = {
      {"/dev/null", true},
      {"/dev/stdout", true},
      {"/dev/q57-no-such-device", true},
      {"/dev//q57-no-such-device", false},
      {"/dev/shm/q57-no-such-file", false},
      {"/devq57-no-such-device", false},
      {dir.file("out.txt"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::posix::written_in_place(c.path.c_str()), c.in_place) << c.path;
}

TEST_F(PosixFiles, WhatCannotBeAnOutput) {
  fs::create_directory(dir.file("sub"));
  EXPECT_EQ(plat::text_create(dir.file("sub").c_str()), nullptr) << "a directory";
  EXPECT_EQ(plat::text_create(dir.file("a*.txt").c_str()), nullptr) << "a wildcard";
  EXPECT_EQ(plat::text_create(dir.file("none/out.txt").c_str()), nullptr) << "a directory that does not exist";
  EXPECT_EQ(entries(dir), std::vector<std::string>{"sub"});
}

// Past the file-size limit a write fails instead of ending the program.
TEST_F(PosixFiles, TheFileSizeLimitIsAFailedWrite) {
  dir.write("out.txt", "old");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{16, 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    plat::OwnedTextFile out(plat::text_create(dir.file("out.txt").c_str()));
    plat::text_write(out.get(), std::string(8192, 'x'));
    bool committed = plat::text_commit(out.get());
    bool too_large = std::string(plat::text_error(out.get())) == "File too large";
    out.reset();
    _exit(!committed && too_large ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(entries(dir), std::vector<std::string>{"out.txt"});
  EXPECT_EQ(dir.read("out.txt"), "old");
}

// A signal that ends the program removes the new file of an unfinished
// output, and leaves the old file.
TEST_F(PosixFiles, ASignalRemovesTheUnfinishedOutput) {
  dir.write("out.txt", "old");
  // Signals that nothing around a test run ignores (a background job
  // ignores SIGINT, nohup SIGHUP); an ignored signal is left ignored.
  for (int sig : {SIGTERM, SIGUSR1, SIGALRM}) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      plat::TextFile* out = plat::text_create(dir.file("out.txt").c_str());
      plat::text_write(out, "new");
      raise(sig);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "ended by the signal itself: " << sig;
    EXPECT_EQ(entries(dir), std::vector<std::string>{"out.txt"}) << sig;
    EXPECT_EQ(dir.read("out.txt"), "old");
  }
}

// What another signal handler calls.
TEST_F(PosixFiles, UnfinishedFilesAreRemovedOnRequest) {
  plat::OwnedTextFile out(plat::text_create(dir.file("out.txt").c_str()));
  ASSERT_EQ(entries(dir).size(), 1u);
  plat::posix::remove_unfinished_files();
  EXPECT_TRUE(entries(dir).empty());
}

TEST_F(PosixFiles, SameFileByDeviceAndInode) {
  fs::create_directory(dir.file("sub"));
  dir.write("x.wfm", "x");
  dir.write("y.wfm", "x");
  ASSERT_EQ(link(dir.file("x.wfm").c_str(), dir.file("hard.txt").c_str()), 0);
  ASSERT_EQ(symlink("x.wfm", dir.file("soft.txt").c_str()), 0);
  const std::string x = dir.file("x.wfm");
  struct Case {
    std::string other;
    bool same;
  };
  const std::vector<Case> cases = {
      {dir.file("hard.txt"), true},     {dir.file("soft.txt"), true}, {dir.path() + "/./x.wfm", true},
      {dir.file("sub/../x.wfm"), true}, {dir.file("y.wfm"), false},   {dir.file("missing.wfm"), false},
      {dir.file("sub"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::same_file(x.c_str(), c.other.c_str()), c.same) << c.other;
  EXPECT_FALSE(plat::same_file(dir.file("missing.wfm").c_str(), dir.file("missing.wfm").c_str()));
}

// A reader takes regular files only, and refuses the others at once.
TEST_F(PosixFiles, OnlyARegularFileIsRead) {
  dir.write("plain.txt", "A=1\r\n");
  fs::create_directory(dir.file("folder"));
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  plat::TextFile* plain = plat::text_open_read(dir.file("plain.txt").c_str());
  ASSERT_NE(plain, nullptr);
  plat::text_close(plain);
  for (const std::string& path :
       {dir.file("folder"), dir.file("fifo"), std::string("/dev/zero"), std::string("/dev/null")}) {
    EXPECT_EQ(plat::text_open_read(path.c_str()), nullptr) << path;
  }
  EXPECT_TRUE(plat::is_device(dir.file("fifo").c_str()));
  EXPECT_FALSE(plat::is_device(dir.file("plain.txt").c_str()));
  EXPECT_FALSE(plat::is_device(dir.file("folder").c_str()));
  EXPECT_FALSE(plat::is_device(dir.file("missing").c_str()));
}

}  // namespace
