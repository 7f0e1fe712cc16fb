// ESC typed at the terminal while a transfer waits on the line: the program
// ends at once with status 0 and no message, and gives the terminal back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>

#include <filesystem>

#include "tests/support/pty_session.h"
#include "tests/support/screen_text.h"
#include "tests/support/transfer_session.h"

namespace {

constexpr const char* ESC = "\x1b";

struct EscapeCase {
  const char* name;
  std::vector<std::string> sim_options;
  const char* settings;
  std::vector<std::string> args;  // program first
  const char* waiting_for;        // what the instrument has received when ESC is typed
  std::string heading;
};
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

const std::vector<EscapeCase> ESCAPE_CASES = {
    // A 1024-sample reply at 300 baud takes over a minute.
    {"PullDuringASlowReply",
     {"--paced", "--baud", "300"},
     "PULLWAVE=COM1,300\r\n",
     {"pullwave", "CH1", "t"},
     "CURV? CH1;",
     pull_heading()},
    // An XOFF that no XON follows for ten minutes.
    {"PushHeldByXoff",
     {"--xoff-after", "20", "--xoff-ms", "600000"},
     "PUSHWAVE=COM1,9600\r\n",
     {"pushwave", "REF1", "t"},
     "CURV REF1:01010D4802",
     push_heading()},
};

class TransferEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(TransferEscape, EndsAtOnceWithStatus0) {
  const EscapeCase& c = GetParam();
  SimProcess sim(c.sim_options);
  TempDir dir;
  dir.write("utilset.txt", c.settings);
  const std::string earlier = "CURV CH1:01010D480200000480817FA000;";
  dir.write("t.wfm", earlier);
  std::vector<std::string> argv = c.args;
  argv[0] = built_program(argv[0]);
  PtySession run(write_batch_file(dir, argv, {{"UTILCOM1", sim.far_end()}, {"UTILSET", dir.file("utilset.txt")}}),
                 dir.path(), {});
  ASSERT_TRUE(sim.wait_received(c.waiting_for));
  run.type(ESC);
  EXPECT_EQ(run.wait_exit(), 0);
  // What the screen shows: a progress line, if one was drawn, is gone.
  EXPECT_EQ(as_shown(run.screen()), c.heading) << "no message";
  EXPECT_EQ(run.screen().substr(0, c.heading.size()), c.heading);
  EXPECT_TRUE(run.local_modes_after_exit() & ECHO) << "echo given back";
  EXPECT_TRUE(run.local_modes_after_exit() & ICANON);
  EXPECT_EQ(dir.read("t.wfm"), earlier) << "the file as it was";
  auto entries = std::filesystem::directory_iterator(dir.path());
  EXPECT_EQ(std::distance(begin(entries), end(entries)), 3) << "the settings, the batch file and t.wfm alone";
}

INSTANTIATE_TEST_SUITE_P(Escape, TransferEscape, testing::ValuesIn(ESCAPE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
