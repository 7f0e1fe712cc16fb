// A signal that ends setup, or plotwave -p waiting on a plotter, while it
// holds the keyboard: the terminal has the modes it had before the program
// started, and the program ends by that very signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <termios.h>

#include <string>
#include <vector>

#include "tests/e2e/terminal/stalled_plotter.h"
#include "tests/e2e/terminal/terminal_modes.h"
#include "tests/support/pty_session.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

struct SignalCase {
  const char* name;
  const char* program;  // setup, or plotwave sending a plot
  int sig;
};
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

// plotwave -p ignores SIGPIPE: a plotter that goes away is an error it reports.
const std::vector<SignalCase> SIGNAL_CASES = {
    {"SetupInterrupted", "setup", SIGINT},     {"SetupTerminated", "setup", SIGTERM},
    {"SetupHungUp", "setup", SIGHUP},          {"SetupQuit", "setup", SIGQUIT},
    {"SetupUser1", "setup", SIGUSR1},          {"SetupUser2", "setup", SIGUSR2},
    {"SetupBrokenPipe", "setup", SIGPIPE},     {"SetupAlarm", "setup", SIGALRM},
    {"SetupVirtualAlarm", "setup", SIGVTALRM}, {"SetupProfilingAlarm", "setup", SIGPROF},
    {"SetupCpuLimit", "setup", SIGXCPU},       {"SetupPowerFailure", "setup", SIGPWR},
    {"SetupAborted", "setup", SIGABRT},        {"PlotInterrupted", "plotwave", SIGINT},
    {"PlotTerminated", "plotwave", SIGTERM},   {"PlotHungUp", "plotwave", SIGHUP},
    {"PlotUser1", "plotwave", SIGUSR1},        {"PlotAlarm", "plotwave", SIGALRM},
};

// Signals that dump core by default would leave a core file behind.
void without_core_dumps() {
  rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
}

class SignalOnTerminal : public testing::TestWithParam<SignalCase> {
 protected:
  TempDir dir_;
  StalledPlotter plotter_{dir_};
};

TEST_P(SignalOnTerminal, GivesTheTerminalBackThenEndsBySignal) {
  const SignalCase& c = GetParam();
  std::vector<std::string> argv = {program_path(c.program)};
  std::vector<std::pair<std::string, std::string>> env = {{"UTILSET", dir_.file("utilset.txt")}};
  if (c.program == std::string("plotwave")) {
    dir_.write("a.wfm", read_file_bytes(std::string(Q57_SOURCE_DIR) + "/examples/sine_ch1.wfm"));
    dir_.write("utilset.txt", "PLOTTER=0,7,0,8,1\r\n");
    ASSERT_NE(plotter_.path(), "") << "no plotter stand-in";
    env.push_back({"UTILLPT1", plotter_.path()});
    argv.insert(argv.end(), {"-p", "a"});
  }
  const termios before = new_terminal_modes();
  PtySession session(argv, dir_.path(), env, without_core_dumps);
  ASSERT_TRUE(session.wait_for_local_modes(0, ECHO | ICANON))
      << "the program never took the keyboard: " << session.screen();
  if (c.program == std::string("plotwave")) {
    ASSERT_TRUE(session.wait_for("Plotting...(ESC to abort)"));
  }
  session.send_signal(c.sig);
  EXPECT_EQ(session.wait_exit(), 128 + c.sig);
  EXPECT_EQ(modes_difference(before, session.modes()), "");
  EXPECT_TRUE(session.local_modes_after_exit() & ECHO);
  EXPECT_TRUE(session.local_modes_after_exit() & ICANON);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalOnTerminal, testing::ValuesIn(SIGNAL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
