// The built setup on a pseudo-terminal, answered as a user types.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/pty_session.h"
#include "tests/support/question_line.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* CLEAR = "\x1b[H\x1b[2J";
const std::string ESC = "\x1b";
const std::string DEFAULT_0 = question_line("Default", "0");
const std::string SETUP_PROGRAM = program_path("setup");

struct Outcome {
  int status;
  std::string screen;
  unsigned local_modes;
};

class SetupOnTerminal : public ::testing::Test {
 protected:
  // Starts setup in the test's directory, types keys and waits for the end.
  Outcome run(const std::string& keys, std::vector<std::pair<std::string, std::string>> env = {},
              void (*in_child)() = nullptr) {
    PtySession session(SETUP_PROGRAM, dir.path(), env, in_child);
    session.type(keys);
    int status = session.wait_exit();
    return {status, session.screen(), session.local_modes_after_exit()};
  }
  std::string settings() { return dir.exists("utilset.txt") ? dir.read("utilset.txt") : "(none)"; }

  TempDir dir;
};

TEST_F(SetupOnTerminal, EnterAtTheMainMenuRunsThePrinterMenu) {
  Outcome o = run("\r\r\r\r\r\r" + ESC);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.screen.rfind(std::string(CLEAR) + "SETUP - Q57 Series utility software setup\n", 0), 0u);
  EXPECT_NE(o.screen.find("\nThe following printer drivers are available:\n"), std::string::npos);
  EXPECT_NE(o.screen.find("Saving your selections...\n" + std::string(CLEAR) +
                          "What utility characteristic do you want to configure?\t(ESC to EXIT)\n"),
            std::string::npos);
  EXPECT_EQ(settings(), "PRINTER=0,0,0,0,7,0,8,1\r\n");
}

// The shell's prompt that follows starts on a line of its own.
TEST_F(SetupOnTerminal, EndsOnAFreshLine) {
  Outcome o = run(ESC);
  EXPECT_EQ(o.status, 1);
  ASSERT_GE(o.screen.size(), 2u);
  EXPECT_EQ(o.screen.back(), '\n');
  EXPECT_NE(o.screen[o.screen.size() - 2], '\n') << "one line end, not an empty line";
}

TEST_F(SetupOnTerminal, PlotterEntryAddedAtTheEnd) {
  dir.write("utilset.txt", "PRINTER=1,0,0,0,7,0,8,1\r\n; my notes\r\nPLOTPENS=1,2,3\r\n");
  Outcome o = run("2\r\r" + ESC);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(settings(), "PRINTER=1,0,0,0,7,0,8,1\r\n; my notes\r\nPLOTPENS=1,2,3\r\nPLOTTER=0,7,0,8,1\r\n");
}

TEST_F(SetupOnTerminal, IncompletePlotterEntryOffersDefaults) {
  dir.write("utilset.txt", "PLOTTER=2,7,0,8\r\n");
  Outcome o = run("2\r\r" + ESC);
  EXPECT_NE(o.screen.find("\t3 - Serial: COM2\n" + DEFAULT_0), std::string::npos);
  EXPECT_EQ(settings(), "PLOTTER=0,7,0,8,1\r\n");

  dir.write("utilset.txt", "PLOTTER=2,7,0,8,1\r\n");
  o = run("2\r\r\r\r\r\r" + ESC);
  EXPECT_NE(o.screen.find("\t3 - Serial: COM2\n" + question_line("Current", "2")), std::string::npos);
  EXPECT_EQ(settings(), "PLOTTER=2,7,0,8,1\r\n");
}

TEST_F(SetupOnTerminal, PortAnswerKeepsItsBlank) {
  Outcome o = run("2\r2 \r\r\r\r\r" + ESC);
  EXPECT_NE(o.screen.find("2 \n\nWhat baud rate is your printer set to?\n"), std::string::npos);
  EXPECT_EQ(settings(), "PLOTTER=2 ,7,0,8,1\r\n");
}

TEST_F(SetupOnTerminal, OutOfRangeAnswerAskedAgain) {
  Outcome o = run("0\r12\r11\r\r\r\r\r" + ESC);
  EXPECT_NE(o.screen.find("\t11 - HP Desk Jet;\n" + DEFAULT_0 + "12" + DEFAULT_0 + "11\n"), std::string::npos);
  EXPECT_EQ(settings(), "PRINTER=11,0,0,0,7,0,8,1\r\n");
}

TEST_F(SetupOnTerminal, TraceListSplitAndCut) {
  run("1\r\r\r1, 2/3  4\r" + ESC);
  EXPECT_EQ(settings(), "GLANCECOLORS=11,8,1,2,3,4\r\n");
  run("3\r\r\r1 2 3 4 5 6 7 8 9 10 11\r" + ESC);
  EXPECT_EQ(settings(), "GLANCECOLORS=11,8,1,2,3,4\r\nPLOTPENS=1,1,1,2,3,4,5,6,7,8,9,10\r\n");
}

TEST_F(SetupOnTerminal, EscAtTheLastQuestionSavesNothing) {
  dir.write("utilset.txt", "PULLWAVE=COM1,9600\r\n");
  Outcome o = run("4\r2\r" + ESC);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.screen.find("Saving"), std::string::npos);
  EXPECT_EQ(settings(), "PULLWAVE=COM1,9600\r\n");
}

TEST_F(SetupOnTerminal, EscPressedTwiceIsStillEsc) {
  // Two ESC keys in quick succession are not an escape sequence.
  dir.write("utilset.txt", "PULLWAVE=COM1,9600\r\n");
  Outcome o = run("4\r" + ESC + ESC);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(settings(), "PULLWAVE=COM1,9600\r\n");
  EXPECT_TRUE(o.local_modes & ECHO);
}

TEST_F(SetupOnTerminal, ColourSchemeDependsOnTheDriver) {
  const std::string schemes = "\t1 - White on black background\n";
  Outcome o = run("0\r7\r0\r0\r0\r2\r1\r" + ESC);
  EXPECT_NE(o.screen.find(schemes + DEFAULT_0 + "2" + DEFAULT_0 + "1\n"), std::string::npos);
  EXPECT_EQ(o.screen.find("\t2 - Color\n"), std::string::npos);
  EXPECT_EQ(settings(), "PRINTER=7,0,0,1,7,0,8,1\r\n");

  std::filesystem::remove(dir.file("utilset.txt"));
  o = run("0\r10\r0\r0\r0\r2\r" + ESC);
  EXPECT_NE(o.screen.find(schemes + "\t2 - Color\n" + DEFAULT_0 + "2\n"), std::string::npos);
  EXPECT_EQ(settings(), "PRINTER=10,0,0,2,7,0,8,1\r\n");
}

TEST_F(SetupOnTerminal, LandscapeWhiteOnBlackGivesOptionsFive) {
  run("0\r0\r0\r0\r1\r1\r" + ESC);
  EXPECT_EQ(settings(), "PRINTER=0,0,0,5,7,0,8,1\r\n");
}

TEST_F(SetupOnTerminal, KeysArriveAsFromAPcKeyboard) {
  // Arrow, F1 and Ctrl+Right are ignored; the erase key is backspace.
  const std::string erase(1, '\x7f');
  Outcome o = run("2\r\x1b[A3" + erase +
                  "2\r\x1bOP\x1b[1;5C"
                  "5\r\r\r\r" +
                  ESC);
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.screen.find("3\b \b2\n"), std::string::npos);
  EXPECT_EQ(settings(), "PLOTTER=2,5,0,8,1\r\n");
  // The terminal has its echo and line editing back.
  EXPECT_TRUE(o.local_modes & ECHO);
  EXPECT_TRUE(o.local_modes & ICANON);
}

TEST_F(SetupOnTerminal, InterruptRestoresTheTerminal) {
  Outcome o = run("2\r\x03");
  EXPECT_EQ(o.status, 128 + SIGINT);
  EXPECT_TRUE(o.local_modes & ECHO);
  EXPECT_EQ(settings(), "(none)");
}

TEST_F(SetupOnTerminal, DirectoryThatDoesNotExist) {
  std::string path = dir.file("nodir/u.txt");
  Outcome o = run("4\r\r\r" + ESC, {{"UTILSET", path}});
  EXPECT_EQ(o.status, 1);
  // The reason is the directory's, and names it.
  EXPECT_NE(o.screen.find("Saving your selections...\nCan't open file: " + path + "\n" + dir.file("nodir/") +
                          ": No such file or directory\n"),
            std::string::npos)
      << o.screen;
  EXPECT_FALSE(dir.exists("nodir"));
}

TEST_F(SetupOnTerminal, SaveKeepsPermissionsAndLinks) {
  dir.write("real.txt", "A=1\r\n");
  ASSERT_EQ(chmod(dir.file("real.txt").c_str(), 0640), 0);
  ASSERT_EQ(symlink("real.txt", dir.file("link.txt").c_str()), 0);
  Outcome o = run("5\r1\r4\r" + ESC, {{"UTILSET", "link.txt"}});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(dir.read("real.txt"), "A=1\r\nPUSHWAVE=COM1,9600\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.txt")));
  struct stat st;
  ASSERT_EQ(stat(dir.file("real.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // No new file is left beside it.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files += entry.exists() ? 1 : 0;
  EXPECT_EQ(files, 2);
}

// The plotter entry saved into files that hold bytes a hand-edited or
// damaged file may hold: every other line comes back byte for byte.
TEST_F(SetupOnTerminal, SaveKeepsEveryByteOfTheOtherLines) {
  using namespace std::string_literals;
  const std::string saved = "PLOTTER=0,7,0,8,1\r\n";
  const std::string long_line = "L="s + std::string(40, 'n') + "\0\xFF"s + std::string(40, 'n') + "\r\n";
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"NUL in a line", "X=1\0junk\r\nPULLWAVE=COM1,9600\r\n"s, "X=1\0junk\r\nPULLWAVE=COM1,9600\r\n"s + saved},
      // The NUL is dropped as the entry is read, so its value is the one
      // shown and kept; the save finds the key name after it.
      {"NUL before the key name", "\0PLOTTER=0,7,0,8,1\r\nB=2\r\n"s, saved + "B=2\r\n"},
      {"bytes 0x80 to 0xFF", "N=\x80\xA0\xFF caf\xE9\r\n", "N=\x80\xA0\xFF caf\xE9\r\n" + saved},
      {"lone CRs", "A=1\rB=2\r\n\rC\r\n", "A=1\rB=2\r\n\rC\r\n" + saved},
      {"a line over 70 characters with NUL", long_line + "PLOTTER=2\r\n", long_line + saved},
  };
  for (const Case& c : cases) {
    dir.write("u.txt", c.before);
    Outcome o = run("2\r\r" + ESC, {{"UTILSET", "u.txt"}});
    EXPECT_EQ(o.status, 1) << c.what;
    EXPECT_EQ(dir.read("u.txt"), c.after) << c.what;
  }
}

// Files may grow to 16 bytes only: writing the new text fails half way.
void limit_file_size() {
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{16, 16};
  setrlimit(RLIMIT_FSIZE, &limit);
}

TEST_F(SetupOnTerminal, SaveFailingHalfWayLeavesTheOldFileWhole) {
  const std::string before = "PRINTER=1,0,0,0,7,0,8,1\r\nPULLWAVE=COM1,9600\r\n";
  dir.write("utilset.txt", before);
  Outcome o = run("4\r\r\r" + ESC, {}, limit_file_size);
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.screen.find("Saving your selections...\nCan't open file: utilset.txt\n"), std::string::npos);
  EXPECT_EQ(settings(), before);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files += entry.exists() ? 1 : 0;
  EXPECT_EQ(files, 1);
}

// Run by root, setup runs as the user nobody, for whom a write-protected file
// is one: every file is writable for root. The directory may be written,
// so what refuses the save is the file's own mode.
constexpr uid_t NOBODY = 65534;
void as_nobody() {
  if (geteuid() != 0) return;
  if (setgid(NOBODY) != 0 || setuid(NOBODY) != 0) _exit(126);
}

TEST_F(SetupOnTerminal, WriteProtectedFileIsNotReplaced) {
  dir.write("utilset.txt", "A=1\r\n");
  ASSERT_EQ(chmod(dir.file("utilset.txt").c_str(), 0444), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  }
  Outcome o = run("4\r\r\r" + ESC, {}, as_nobody);
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.screen.find("Can't open file: utilset.txt\n"), std::string::npos);
  EXPECT_EQ(settings(), "A=1\r\n");
}

TEST_F(SetupOnTerminal, NewFileTakesTheUsualPermissions) {
  mode_t mask = umask(022);
  run("4\r\r\r" + ESC);
  umask(mask);
  struct stat st;
  ASSERT_EQ(stat(dir.file("utilset.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// Without a terminal on standard input setup asks nothing: it says why on
// the error stream, with a status of its own, and writes no file.
TEST(SetupWithoutTerminal, SaysItNeedsOne) {
  TempDir dir;
  RunOptions options;
  options.cwd = dir.path();
  options.stdin_text = "4\n";
  RunResult run = run_program({SETUP_PROGRAM}, options);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "setup needs a terminal: its standard input is not one\n");
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(dir.exists("utilset.txt"));
}

}  // namespace

namespace {

// Another program's hold on the settings file's replace lock.
class HeldLock {
 public:
  explicit HeldLock(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    held_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~HeldLock() { release(); }
  bool held() const { return held_; }
  void release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool held_ = false;
};

const std::string SAVING = "Saving your selections...\n";

// Two sessions at once, each saving its own entry: both entries stay.
TEST_F(SetupOnTerminal, TwoSessionsBothKeepTheirSaves) {
  dir.write("utilset.txt", "A=1\r\n");
  PtySession first(SETUP_PROGRAM, dir.path(), {});
  PtySession second(SETUP_PROGRAM, dir.path(), {});
  first.type("2\r");         // the plotter menu, its first answer
  second.type("5\r1\r4\r");  // PUSHWAVE=COM1,9600, saved
  ASSERT_TRUE(second.wait_for(SAVING));
  first.type("\r");
  ASSERT_TRUE(first.wait_for(SAVING));
  first.type(ESC);
  second.type(ESC);
  EXPECT_EQ(first.wait_exit(), 1);
  EXPECT_EQ(second.wait_exit(), 1);
  // "Saving your selections..." comes before the lock is taken, so either
  // session may be first to write: each adds its line to what the other
  // left.
  const std::string saved = settings();
  EXPECT_TRUE(saved == "A=1\r\nPUSHWAVE=COM1,9600\r\nPLOTTER=0,7,0,8,1\r\n" ||
              saved == "A=1\r\nPLOTTER=0,7,0,8,1\r\nPUSHWAVE=COM1,9600\r\n")
      << saved;
  EXPECT_FALSE(dir.exists(".utilset.txt.lock")) << "no lock file is left";
}

// A save waits while another program holds the lock, and goes on once it
// lets go.
TEST_F(SetupOnTerminal, ASaveWaitsForTheLock) {
  dir.write("utilset.txt", "A=1\r\n");
  HeldLock lock(dir.file(".utilset.txt.lock"));
  ASSERT_TRUE(lock.held());
  PtySession session(SETUP_PROGRAM, dir.path(), {});
  session.type("2\r\r");
  ASSERT_TRUE(session.wait_for(SAVING));
  EXPECT_EQ(settings(), "A=1\r\n") << "nothing saved while the lock is held";
  lock.release();
  ASSERT_TRUE(session.wait_for("What utility characteristic do you want to configure?", 2));
  session.type(ESC);
  EXPECT_EQ(session.wait_exit(), 1);
  EXPECT_EQ(settings(), "A=1\r\nPLOTTER=0,7,0,8,1\r\n");
}

// A lock that is never let go is not waited for forever.
TEST_F(SetupOnTerminal, ASaveNeverWaitsForever) {
  dir.write("utilset.txt", "A=1\r\n");
  HeldLock lock(dir.file(".utilset.txt.lock"));
  ASSERT_TRUE(lock.held());
  Outcome o = run("2\r\r");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.screen.find(SAVING + "Can't open file: utilset.txt\n"
                                   "utilset.txt: another program is saving it (it held the lock all the while)\n"),
            std::string::npos)
      << o.screen;
  EXPECT_EQ(settings(), "A=1\r\n");
}

}  // namespace

namespace {

// Another user's lock file beside a settings file that two users save to:
// made under that user's umask, it may be theirs alone to write, or even to
// read, and a signal during their save leaves it behind.
constexpr uid_t OTHER_USER = 1001;
constexpr uid_t SAVING_USER = 65534;

void as_saving_user() {
  if (setgid(SAVING_USER) != 0 || setuid(SAVING_USER) != 0) _exit(126);
}

struct LockFileCase {
  const char* name;
  const char* link;  // the lock file as a symbolic link to this, or nullptr
  mode_t mode;       // the other user's lock file
  bool held;         // the other user is saving, all the while
  std::string said;  // after "Saving your selections..."
  std::string after;
};
void PrintTo(const LockFileCase& c, std::ostream* os) { *os << c.name; }

const std::string BEFORE = "A=1\r\n";

const std::vector<LockFileCase> LOCK_FILE_CASES = {
    // Held all the while: the save is not made over the other user's.
    {"HeldAndReadOnlyToOthers", nullptr, 0644, true,
     "Can't open file: utilset.txt\nutilset.txt: another program is saving it (it held the lock all the while)\n",
     BEFORE},
    {"LeftBehindAndUnreadable", nullptr, 0600, false,
     "Can't open file: utilset.txt\nutilset.txt: its lock file .utilset.txt.lock is another user's and may not be "
     "read (remove it when no one is saving)\n",
     BEFORE},
    {"ASymbolicLink", "elsewhere", 0644, false,
     "Can't open file: utilset.txt\nutilset.txt: its lock file .utilset.txt.lock is a symbolic link, which is "
     "never followed\n",
     BEFORE},
};

class SetupLockFiles : public testing::TestWithParam<LockFileCase> {
 protected:
  TempDir dir;
};

TEST_P(SetupLockFiles, KeepEverySave) {
  const LockFileCase& c = GetParam();
  if (geteuid() != 0) GTEST_SKIP() << "two users' saves need root to make the other user's lock file";
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  dir.write("utilset.txt", BEFORE);
  ASSERT_EQ(chown(dir.file("utilset.txt").c_str(), SAVING_USER, SAVING_USER), 0);
  const std::string lock_path = dir.file(".utilset.txt.lock");
  int fd = -1;
  if (c.link) {
    ASSERT_EQ(symlink(c.link, lock_path.c_str()), 0);
  } else {
    fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fchown(fd, OTHER_USER, OTHER_USER), 0);
    ASSERT_EQ(fchmod(fd, c.mode), 0);
    if (c.held) {
      ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    }
  }
  PtySession session(SETUP_PROGRAM, dir.path(), {}, as_saving_user);
  session.type("2\r\r");
  ASSERT_TRUE(session.wait_for(SAVING));
  session.type(ESC);
  EXPECT_EQ(session.wait_exit(), 1);
  if (fd >= 0) close(fd);
  EXPECT_NE(session.screen().find(SAVING + c.said), std::string::npos) << session.screen();
  EXPECT_EQ(dir.read("utilset.txt"), c.after);
}

INSTANTIATE_TEST_SUITE_P(TwoUsers, SetupLockFiles, testing::ValuesIn(LOCK_FILE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
