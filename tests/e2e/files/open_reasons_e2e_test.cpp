// The reason a file cannot be used, as the user is told it: a directory or
// FIFO named as an input says what it is; a writable file in a directory
// that may not be written says that the directory is why; a file that the
// sticky bit keeps from this user is refused before any work is done.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/golden_files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr unsigned NOBODY = 65534;
constexpr uid_t OTHER_USER = 1234;

enum class Kind { file, directory, fifo };

// One entry of the fixture, made (as root) in this order.
struct Entry {
  const char* name;
  Kind kind;
  mode_t mode;
  uid_t owner;        // and its group of the same number
  std::string bytes;  // a file's
};

struct ReasonCase {
  const char* name;
  std::vector<Entry> entries;
  bool as_nobody;  // run as an ordinary user
  std::vector<std::string> args;
  int status;
  std::string err;
  // A file of the fixture and what it holds afterwards, or nullptr.
  const char* kept;
  std::string kept_bytes;
};
void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.name; }

const char* BAD_WAVE = "CURV CH1:01010D48020000048081a";  // an invalid character half way
const std::string OLD = "old table";

const std::vector<ReasonCase> REASON_CASES = {
    // An input that is no file says what it is.
    {"ADirectoryAsInput",
     {{"d.wfm", Kind::directory, 0755, 0, ""}},
     false,
     {"gridwave", "d.wfm", "x"},
     239,
     "Cannot open input file: d.wfm: a directory, not a file\n",
     nullptr,
     ""},
    {"ADirectoryFoundByCompletion",
     {{"d.wfm", Kind::directory, 0755, 0, ""}},
     false,
     {"tagwave", "d"},
     239,
     "Cannot open input file: d.wfm: a directory, not a file\n",
     nullptr,
     ""},
    {"AFifoAsInput",
     {{"f.wfm", Kind::fifo, 0644, 0, ""}},
     false,
     {"gridwave", "f.wfm", "x"},
     239,
     "Cannot open input file: f.wfm: a FIFO, not a file\n",
     nullptr,
     ""},
    {"AFifoSentToTheInstrument",
     {{"f.wfm", Kind::fifo, 0644, 0, ""}},
     false,
     {"pushwave", "REF1", "f"},
     239,
     "Cannot open input file: f.wfm: a FIFO, not a file\n",
     nullptr,
     ""},
    {"NothingThereIsStillNothing",
     {},
     false,
     {"gridwave", "gone", "x"},
     239,
     "Cannot open input file: gone.wfm: No such file or directory\n",
     nullptr,
     ""},
    // The directory, not the file, keeps a writable file from being replaced.
    {"AWritableFileInADirectoryThatIsNot",
     {{"ro", Kind::directory, 0777, 0, ""},
      {"ro/out.txt", Kind::file, 0666, 0, OLD},
      {"ro", Kind::directory, 0555, 0, ""}},
     true,
     {"gridwave", "in.wfm", "ro/out.txt"},
     246,
     "Cannot open output file: ro/out.txt: Permission denied\n"
     "ro/out.txt: the directory ro may not be written, so the file cannot be replaced\n",
     "ro/out.txt",
     OLD},
    {"ANewFileInADirectoryThatMayNotBeWritten",
     {{"ro", Kind::directory, 0555, 0, ""}},
     true,
     {"gridwave", "in.wfm", "ro/new.txt"},
     246,
     "Cannot open output file: ro/new.txt: Permission denied\n",
     nullptr,
     ""},
    {"AFileThatMayNotBeWrittenItself",
     {{"out.txt", Kind::file, 0644, 0, OLD}},
     true,
     {"gridwave", "in.wfm", "out.txt"},
     246,
     "Cannot open output file: out.txt: Permission denied\n",
     "out.txt",
     OLD},
    // In a sticky directory another user's file is refused before the work:
    // the conversion never finds the bad character, pullwave never looks for
    // the instrument.
    {"AnotherUsersFileInAStickyDirectory",
     {{"tmp", Kind::directory, 01777, 0, ""}, {"tmp/out.txt", Kind::file, 0666, OTHER_USER, OLD}},
     true,
     {"gridwave", "bad.wfm", "tmp/out.txt"},
     244,
     "Cannot write output file: tmp/out.txt: Operation not permitted\n",
     "tmp/out.txt",
     OLD},
    {"AFetchOverAnotherUsersCapture",
     {{"tmp", Kind::directory, 01777, 0, ""}, {"tmp/c1.wfm", Kind::file, 0666, OTHER_USER, OLD}},
     true,
     {"pullwave", "CH1", "tmp/c1"},
     244,
     "Cannot write output file: tmp/c1.wfm: Operation not permitted\n",
     "tmp/c1.wfm",
     OLD},
    {"TheirOwnFileInAStickyDirectory",
     {{"tmp", Kind::directory, 01777, 0, ""}, {"tmp/out.txt", Kind::file, 0666, NOBODY, OLD}},
     true,
     {"gridwave", "in.wfm", "tmp/out.txt"},
     0,
     "",
     "tmp/out.txt",
     "@golden"},
    {"AFileInTheirOwnStickyDirectory",
     {{"tmp", Kind::directory, 01777, NOBODY, ""}, {"tmp/out.txt", Kind::file, 0666, OTHER_USER, OLD}},
     true,
     {"gridwave", "in.wfm", "tmp/out.txt"},
     0,
     "Note: tmp/out.txt: the replaced file's owner could not be kept\n"
     "Note: tmp/out.txt: the replaced file's group could not be kept\n",
     "tmp/out.txt",
     "@golden"},
};

class OpenReason : public testing::TestWithParam<ReasonCase> {};

TEST_P(OpenReason, SaysWhyAndWhenItShould) {
  const ReasonCase& c = GetParam();
  bool others = c.as_nobody;
  for (const Entry& e : c.entries) others = others || e.owner != 0;
  if (others && geteuid() != 0) GTEST_SKIP() << "running as an ordinary user and giving files to other users need root";
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  dir.write("in.wfm", test_waveform("ch1_four"));
  dir.write("bad.wfm", BAD_WAVE);
  for (const Entry& e : c.entries) {
    const std::string path = dir.file(e.name);
    if (e.kind == Kind::directory && access(path.c_str(), F_OK) != 0) {
      ASSERT_EQ(mkdir(path.c_str(), e.mode), 0);
    }
    if (e.kind == Kind::fifo) {
      ASSERT_EQ(mkfifo(path.c_str(), e.mode), 0);
    }
    if (e.kind == Kind::file) dir.write(e.name, e.bytes);
    ASSERT_EQ(chmod(path.c_str(), e.mode), 0) << e.name;
    if (e.owner != 0) {
      ASSERT_EQ(chown(path.c_str(), e.owner, static_cast<gid_t>(e.owner)), 0) << e.name;
    }
  }
  std::vector<std::string> line = c.args;
  line[0] = program_path(line[0]);
  RunOptions opts;
  opts.cwd = dir.path();
  opts.unset = {"UTILSET"};
  if (c.as_nobody) opts.user = NOBODY;
  RunResult run = run_program(line, opts);
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_EQ(run.err, c.err);
  if (c.kept) {
    const std::string expected = c.kept_bytes == "@golden" ? golden_text("ch1_four.txt") : c.kept_bytes;
    EXPECT_EQ(dir.read(c.kept), expected);
  }
  for (const Entry& e : c.entries)  // so that the directory can be removed
    if (e.kind == Kind::directory) chmod(dir.file(e.name).c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(Reasons, OpenReason, testing::ValuesIn(REASON_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
