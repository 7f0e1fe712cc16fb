// A signal that ends setup, or plotwave -p waiting on a plotter, while it
// holds the keyboard: the terminal has the modes it had before the program
// started, and the program ends by that very signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/pty_session.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/terminal/terminal_modes.h"

namespace {

// A plotter that takes a page of the plot and then no more: the pipe's
// buffer is cut down to one page, and nothing reads it.
constexpr int PLOTTER_BUFFER = 4096;

struct SignalCase {
  const char* name;
  const char* program;  // setup, or plotwave sending a plot
  int sig;
};
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

// plotwave -p ignores SIGPIPE: a plotter that goes away is an error it reports.
const std::vector<SignalCase> SIGNAL_CASES = {
    {"SetupInterrupted", "setup", SIGINT},
    {"SetupTerminated", "setup", SIGTERM},
    {"SetupHungUp", "setup", SIGHUP},
    {"SetupQuit", "setup", SIGQUIT},
    {"SetupUser1", "setup", SIGUSR1},
    {"SetupUser2", "setup", SIGUSR2},
    {"SetupBrokenPipe", "setup", SIGPIPE},
    {"SetupAlarm", "setup", SIGALRM},
    {"SetupVirtualAlarm", "setup", SIGVTALRM},
    {"SetupProfilingAlarm", "setup", SIGPROF},
    {"SetupCpuLimit", "setup", SIGXCPU},
    {"SetupPowerFailure", "setup", SIGPWR},
    {"SetupAborted", "setup", SIGABRT},
    {"PlotInterrupted", "plotwave", SIGINT},
    {"PlotTerminated", "plotwave", SIGTERM},
    {"PlotHungUp", "plotwave", SIGHUP},
    {"PlotUser1", "plotwave", SIGUSR1},
    {"PlotAlarm", "plotwave", SIGALRM},
};

// Signals that dump core by default would leave a core file behind.
void without_core_dumps() {
  rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
}

class SignalOnTerminal : public testing::TestWithParam<SignalCase> {
 protected:
  void TearDown() override {
    if (plotter_ >= 0) close(plotter_);
  }
  // The plotter UTILLPT1 names: a FIFO held open for reading, never read.
  std::string stalled_plotter() {
    std::string fifo = dir_.file("plotter.fifo");
    if (mkfifo(fifo.c_str(), 0600) != 0) return "";
    plotter_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (plotter_ < 0 || fcntl(plotter_, F_SETPIPE_SZ, PLOTTER_BUFFER) < 0) return "";
    return fifo;
  }
  TempDir dir_;
  int plotter_ = -1;
};

TEST_P(SignalOnTerminal, GivesTheTerminalBackThenEndsBySignal) {
  const SignalCase& c = GetParam();
  std::vector<std::string> argv = {program_path(c.program)};
  std::vector<std::pair<std::string, std::string>> env = {{"UTILSET", dir_.file("utilset.txt")}};
  if (c.program == std::string("plotwave")) {
    dir_.write("a.wfm", read_file_bytes(std::string(Q57_SOURCE_DIR) + "/examples/sine_ch1.wfm"));
    dir_.write("utilset.txt", "PLOTTER=0,7,0,8,1\r\n");
    std::string plotter = stalled_plotter();
    ASSERT_NE(plotter, "") << "no plotter stand-in";
    env.push_back({"UTILLPT1", plotter});
    argv.insert(argv.end(), {"-p", "a"});
  }
  const termios before = new_terminal_modes();
  PtySession session(argv, dir_.path(), env, without_core_dumps);
  ASSERT_TRUE(session.wait_for_local_modes(0, ECHO | ICANON)) << "the program never took the keyboard: " << session.screen();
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
