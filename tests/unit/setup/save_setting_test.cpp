// Rewriting the settings file: which pieces are kept, replaced or dropped,
// and that a save that cannot be done leaves the file as it was.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "setup/setup.h"
#include "tests/unit/setup/fake_run.h"

namespace {

const std::string LONG_X(75, 'x');  // a line over 70 characters
const std::string LONG_Y(75, 'y');

struct SaveCase {
  const char* what;
  std::optional<std::string> before;  // nullopt: no file
  std::string entry;
  std::string after;
};

TEST(SaveSetting, PiecesKeptReplacedAndDropped) {
  const std::vector<SaveCase> cases = {
      {"no file", std::nullopt, "PLOTTER=0,7,0,8,1\n", "PLOTTER=0,7,0,8,1\r\n"},
      {"empty file", "", "PLOTTER=0,7,0,8,1\n", "PLOTTER=0,7,0,8,1\r\n"},
      {"no entry: added at the end", "PRINTER=0,0,0,0,7,0,8,1\r\nPULLWAVE=COM1,9600\r\n", "PLOTTER=0,7,0,8,1\n",
       "PRINTER=0,0,0,0,7,0,8,1\r\nPULLWAVE=COM1,9600\r\nPLOTTER=0,7,0,8,1\r\n"},
      {"replaced in its place", "A=1\r\nPLOTTER=2,7,0,8,1\r\nB=2\r\n", "PLOTTER=0,7,0,8,1\n",
       "A=1\r\nPLOTTER=0,7,0,8,1\r\nB=2\r\n"},
      {"later matches dropped", "PLOTTER=1\r\nX=1\r\nPLOTTER=2\r\nY=1\r\n", "PLOTTER=3,7,0,8,1\n",
       "PLOTTER=3,7,0,8,1\r\nX=1\r\nY=1\r\n"},
      {"PRINTERS holds the key name", "PRINTERS=abc\r\nA=1\r\nPRINTER=1,0,0,0,7,0,8,1\r\n", "PRINTER=2,0,0,0,7,0,8,1\n",
       "PRINTER=2,0,0,0,7,0,8,1\r\nA=1\r\n"},
      {"key name anywhere in a line", "; PLOTTER on COM1\r\nPLOTTER=2,7,0,8,1\r\n", "PLOTTER=0,7,0,8,1\n",
       "PLOTTER=0,7,0,8,1\r\n"},
      {"case-sensitive", "plotter=2\r\n", "PLOTTER=0,7,0,8,1\n", "plotter=2\r\nPLOTTER=0,7,0,8,1\r\n"},
      {"PULLWAVE is not PUSHWAVE", "PUSHWAVE=AUTO,AUTO\r\n", "PULLWAVE=COM1,9600\n",
       "PUSHWAVE=AUTO,AUTO\r\nPULLWAVE=COM1,9600\r\n"},
      {"long line: the rest stays as a line of its own", "PLOTTER=" + LONG_X + "\r\nB=2\r\n", "PLOTTER=0,7,0,8,1\n",
       "PLOTTER=0,7,0,8,1\r\n" + std::string(12, 'x') + "\r\nB=2\r\n"},
      {"long line: key in its second piece", LONG_Y + "PLOTTER=2\r\n", "PLOTTER=0,7,0,8,1\n",
       std::string(71, 'y') + "\r\nPLOTTER=0,7,0,8,1\r\n"},
      {"long line without the key kept whole", LONG_X + "\r\n", "PLOTTER=0,7,0,8,1\n",
       LONG_X + "\r\nPLOTTER=0,7,0,8,1\r\n"},
      {"last line without a line end", "A=1", "PLOTTER=0,7,0,8,1\n", "A=1\r\nPLOTTER=0,7,0,8,1\r\n"},
      {"entry as last line without a line end", "A=1\r\nPLOTTER=2", "PLOTTER=0,7,0,8,1\n",
       "A=1\r\nPLOTTER=0,7,0,8,1\r\n"},
      {"lone LF line ends", "A=1\nPLOTTER=2\nB=2\n", "PLOTTER=0,7,0,8,1\n", "A=1\r\nPLOTTER=0,7,0,8,1\r\nB=2\r\n"},
      {"blank lines kept", "\r\n\r\nA=1\r\n", "PLOTPENS=1,1,1\n", "\r\n\r\nA=1\r\nPLOTPENS=1,1,1\r\n"},
      // A port's device line is another key's, whatever its path holds.
      {"a device line that holds the key name", "UTILCOM1=/dev/serial/by-id/PULLWAVE-adapter\r\n",
       "PULLWAVE=COM1,9600\n", "UTILCOM1=/dev/serial/by-id/PULLWAVE-adapter\r\nPULLWAVE=COM1,9600\r\n"},
      {"a printer's device line", "UTILLPT1=/tmp/PLOTTER.out\r\nPLOTTER=2,7,0,8,1\r\n", "PLOTTER=0,7,0,8,1\n",
       "UTILLPT1=/tmp/PLOTTER.out\r\nPLOTTER=0,7,0,8,1\r\n"},
      {"a long device line: the key name in its second piece", "UTILCOM2=/dev/" + LONG_X + "PUSHWAVE\r\n",
       "PUSHWAVE=COM2,9600\n", "UTILCOM2=/dev/" + LONG_X + "PUSHWAVE\r\nPUSHWAVE=COM2,9600\r\n"},
  };
  for (const SaveCase& c : cases) {
    fake::reset();
    if (c.before) fake::set_file("utilset.txt", *c.before);
    FakeRun run = run_with_keys("", [&] { save_setting(c.entry); });
    EXPECT_EQ(run.status, -1) << c.what;
    EXPECT_EQ(fake::file("utilset.txt"), c.after) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_EQ(fake::open_file_count(), 0) << c.what;
  }
}

// Bytes a hand-edited or damaged file may hold: the pieces that do not hold
// the key name go back to disk exactly as they came.
TEST(SaveSetting, OtherPiecesKeepEveryByte) {
  using namespace std::string_literals;
  std::string high_bytes;
  for (int b = 0x80; b <= 0xFF; ++b) high_bytes += static_cast<char>(b);
  // 71 characters with a NUL inside: the first piece of a long line.
  const std::string long_nul = "L="s + std::string(30, 'n') + "\0"s + std::string(38, 'n');
  const std::string entry = "PLOTTER=0,7,0,8,1\n";
  const std::string saved = "PLOTTER=0,7,0,8,1\r\n";
  const std::vector<SaveCase> cases = {
      {"NUL in a kept line", "X=1\0junk\r\nPULLWAVE=COM1,9600\r\n"s, entry,
       "X=1\0junk\r\nPULLWAVE=COM1,9600\r\n"s + saved},
      {"NUL in a line after the entry", "PLOTTER=2\r\nZ\0Z\r\n"s, entry, saved + "Z\0Z\r\n"s},
      {"a line of NULs only", std::string(5, '\0') + "\r\nA=1\r\n", entry,
       std::string(5, '\0') + "\r\nA=1\r\n" + saved},
      {"NUL as the last byte, no line end", "A=1\r\nB\0"s, entry, "A=1\r\nB\0\r\n"s + saved},
      {"NUL before the key name: the piece is the entry's", "A=1\r\n\0PLOTTER=2,7,0,8,1\r\nB=2\r\n"s, entry,
       "A=1\r\n" + saved + "B=2\r\n"},
      {"a later match after a NUL is dropped", "PLOTTER=1\r\nX\0PLOTTER=2\r\nY=1\r\n"s, entry, saved + "Y=1\r\n"},
      {"bytes 0x80 to 0xFF", "H=" + high_bytes + "\r\nA=1\r\n", entry, "H=" + high_bytes + "\r\nA=1\r\n" + saved},
      {"lone CRs", "A=1\rB=2\r\n\r\rC\r"s, entry, "A=1\rB=2\r\n\r\rC\r\r\n"s + saved},
      {"CR CR LF", "A=1\r\r\nPLOTTER=2\r\n"s, entry, "A=1\r\r\n" + saved},
      {"long line with NUL and high bytes kept whole", long_nul + "\xFF\x80tail\r\n", entry,
       long_nul + "\xFF\x80tail\r\n" + saved},
      {"long line: key in the piece after a NUL", long_nul + "PLOTTER=2\r\n", entry, long_nul + "\r\n" + saved},
  };
  for (const SaveCase& c : cases) {
    fake::reset();
    fake::set_file("utilset.txt", *c.before);
    FakeRun run = run_with_keys("", [&] { save_setting(c.entry); });
    EXPECT_EQ(run.status, -1) << c.what;
    EXPECT_EQ(fake::file("utilset.txt"), c.after) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
  }
}

TEST(SaveSetting, PathFromUtilset) {
  fake::reset();
  fake::set_env("UTILSET", "conf/q57.set");
  fake::set_file("conf/q57.set", "A=1\r\n");
  fake::set_file("utilset.txt", "B=1\r\n");
  run_with_keys("", [] { save_setting("PLOTPENS=1,1,1\n"); });
  EXPECT_EQ(fake::file("conf/q57.set"), "A=1\r\nPLOTPENS=1,1,1\r\n");
  EXPECT_EQ(fake::file("utilset.txt"), "B=1\r\n");
}

// A save whose lock another program holds is not made, and says why.
TEST(SaveSetting, ALockHeldByAnotherProgram) {
  fake::reset();
  fake::set_file("utilset.txt", "A=1\r\n");
  fake::hold_replace_lock("./utilset.txt");
  FakeRun run = run_with_keys("", [] { save_setting("PLOTPENS=1,1,1\n"); });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.out,
      "Can't open file: utilset.txt\nutilset.txt: another program is saving it (it held the lock all the while)\n");
  EXPECT_EQ(fake::file("utilset.txt"), "A=1\r\n");
}

struct FailCase {
  const char* what;
  std::string path;
  std::optional<std::string> before;
  bool refused;
  std::string message;
};

TEST(SaveSetting, FailedSaveLeavesTheFileAsItWas) {
  const std::string path59 = "d/" + std::string(53, 'p') + ".set";
  const std::string path60 = "d/" + std::string(54, 'p') + ".set";
  const std::string full(SETTINGS_TEXT_MAX - 10, 'z');  // with the entry too large by one line end
  const std::vector<FailCase> cases = {
      // The message, then the system's reason on a line of its own.
      {"unreadable file", "utilset.txt", "A=1\r\nPLOTTER=2,7,0,8,1\r\n", true,
       "Can't open file: utilset.txt\nutilset.txt: Permission denied\n"},
      // The reason is the directory's, which is named.
      {"directory that does not exist", "nodir/u.txt", std::nullopt, true,
       "Can't open file: nodir/u.txt\nnodir/: Permission denied\n"},
      {"unreadable file in a directory", "conf/u.txt", "A=1\r\n", true,
       "Can't open file: conf/u.txt\nconf/u.txt: Permission denied\n"},
      {"path of 60 characters", path60, "A=1\r\n", false,
       "Can't save to a path of more than 59 characters: " + path60 + "\n"},
      {"text over 511 characters", "utilset.txt", full + "\r\n" + "PLOTTER=1\r\n", false,
       "Settings file would exceed 511 characters, not changed: utilset.txt\n"},
  };
  for (const FailCase& c : cases) {
    fake::reset();
    fake::set_env("UTILSET", c.path);
    if (c.before) fake::set_file(c.path, *c.before);
    if (c.refused) fake::refuse_open(c.path);
    FakeRun run = run_with_keys("", [] { save_setting("PLOTTER=0,7,0,8,1,123456789\n"); });
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.out, c.message) << c.what;
    EXPECT_EQ(fake::file(c.path), c.before) << c.what;
    EXPECT_EQ(fake::open_file_count(), 0) << c.what;
  }
  // At the limits themselves the save is made.
  fake::reset();
  fake::set_env("UTILSET", path59);
  run_with_keys("", [] { save_setting("PLOTTER=0,7,0,8,1\n"); });
  EXPECT_EQ(fake::file(path59), "PLOTTER=0,7,0,8,1\r\n");
}

TEST(SaveSetting, TextOfExactly511CharactersIsSaved) {
  const std::string entry = "PLOTTER=0,7,0,8,1\n";
  const std::string other(SETTINGS_TEXT_MAX - entry.size() - 1, 'z');  // plus its line end
  const std::vector<std::string> befores = {other + "\n", other + "\nPLOTTER=2,7,0,8,1\n"};
  for (const std::string& before : befores) {
    fake::reset();
    fake::set_file("utilset.txt", before);
    FakeRun run = run_with_keys("", [&] { save_setting(entry); });
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(fake::file("utilset.txt"), other + "\r\nPLOTTER=0,7,0,8,1\r\n");
  }
  fake::reset();
  fake::set_file("utilset.txt", other + "z\n");
  EXPECT_EQ(run_with_keys("", [&] { save_setting(entry); }).status, 1);
  EXPECT_EQ(fake::file("utilset.txt"), other + "z\n");
}

}  // namespace
