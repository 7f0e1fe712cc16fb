// The interactive programs under an interactive shell with job control, on
// a pseudo-terminal: Ctrl-Z stops them with the terminal given back, fg
// gives them the keyboard again, and a program in the background never
// touches the terminal's modes, so it is never stopped for them.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/terminal/stalled_plotter.h"
#include "tests/e2e/terminal/terminal_modes.h"
#include "tests/support/pty_session.h"
#include "tests/support/run_program.h"
#include "tests/support/screen_text.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* PROMPT = "q57-test$ ";
constexpr const char* STATUS_TEXT = "exit status: ";
// Echoed, the command shows the text with a quote after the colon; only its
// output has the blank.
constexpr const char* ECHO_STATUS = "echo \"exit status:\" $?\r";
constexpr const char* CTRL_Z = "\x1a";
constexpr const char* ESC = "\x1b";
constexpr const char* SETUP_SCREEN = "\x1b[H\x1b[2JSETUP - Q57 Series utility software setup\n";
constexpr const char* SETUP_QUESTION = "(ESC to EXIT)";
constexpr const char* PLOTTING = "Plotting...(ESC to abort)";
// What a shell says of a job that has stopped.
constexpr const char* STOPPED = "Stopped";

struct Shell {
  const char* name;
  std::vector<std::string> argv;
};
void PrintTo(const Shell& s, std::ostream* os) { *os << s.name; }

// No start-up files, and the shell reads its lines in the terminal's own
// line mode, so that what the terminal's modes are is the programs' doing.
const std::vector<Shell> SHELLS = {
    {"Sh", {"/bin/sh", "-i", "-m"}},
    {"Bash", {"/bin/bash", "--norc", "--noprofile", "--noediting", "-i"}},
};

// An interactive shell on a terminal of its own, answering one line at a time.
class ShellSession {
 public:
  ShellSession(const Shell& shell, const TempDir& dir, std::vector<std::pair<std::string, std::string>> env)
      : session_(shell.argv, dir.path(), with_shell_settings(dir, std::move(env))) {}

  // Waits for the next prompt.
  bool prompt() { return session_.wait_for(PROMPT, ++prompts_); }
  void line(const std::string& command) { session_.send(command + "\r"); }
  // The status of the last command, as the shell reports it; -1 when it does not.
  int last_status() {
    session_.send(ECHO_STATUS);
    if (!session_.wait_for(STATUS_TEXT, ++statuses_) || !prompt()) return -1;
    std::string screen = session_.screen();
    return std::atoi(screen.c_str() + screen.rfind(STATUS_TEXT) + std::string(STATUS_TEXT).size());
  }
  // Runs command as a job in the background and waits for it: its status.
  int run_in_background(const std::string& command) {
    line(command + " &");
    if (!prompt()) return -1;
    line("wait $!");
    if (!prompt()) return -1;
    return last_status();
  }
  std::string screen() const { return session_.screen(); }
  // Everything written since the text last appeared.
  std::string screen_after(const std::string& text) const {
    std::string s = screen();
    std::size_t at = s.rfind(text);
    return at == std::string::npos ? s : s.substr(at + text.size());
  }
  PtySession& terminal() { return session_; }

 private:
  static std::vector<std::pair<std::string, std::string>> with_shell_settings(
      const TempDir& dir, std::vector<std::pair<std::string, std::string>> env) {
    env.push_back({"PS1", PROMPT});
    env.push_back({"ENV", ""});
    env.push_back({"HISTFILE", dir.file("history")});
    return env;
  }
  PtySession session_;
  int prompts_ = 0;
  int statuses_ = 0;
};

class JobControl : public testing::TestWithParam<Shell> {
 protected:
  void SetUp() override {
    if (access(GetParam().argv[0].c_str(), X_OK) != 0) GTEST_SKIP() << GetParam().argv[0] << " is not installed";
  }
  // The job never stopped, and the terminal has the modes it started with.
  void expect_terminal_untouched(ShellSession& shell) {
    EXPECT_EQ(shell.screen().find(STOPPED), std::string::npos) << shell.screen();
    EXPECT_EQ(modes_difference(before_, shell.terminal().modes()), "");
  }
  TempDir dir_;
  const termios before_ = new_terminal_modes();
};

TEST_P(JobControl, CtrlZGivesTheTerminalBackAndFgTakesItAgain) {
  ShellSession shell(GetParam(), dir_, {{"UTILSET", dir_.file("utilset.txt")}});
  ASSERT_TRUE(shell.prompt());
  shell.line(program_path("setup"));
  ASSERT_TRUE(shell.terminal().wait_for(SETUP_QUESTION));
  ASSERT_TRUE(shell.terminal().wait_for_local_modes(0, ECHO | ICANON)) << "setup holds the keyboard";

  shell.terminal().send(CTRL_Z);
  ASSERT_TRUE(shell.prompt()) << shell.screen();
  EXPECT_NE(shell.screen().find(STOPPED), std::string::npos) << "the shell saw setup stop";
  EXPECT_EQ(modes_difference(before_, shell.terminal().modes()), "") << "the prompt has the terminal as it was";

  shell.line("fg");
  ASSERT_TRUE(shell.terminal().wait_for_local_modes(0, ECHO | ICANON)) << "setup holds the keyboard again";
  shell.terminal().send(ESC);
  ASSERT_TRUE(shell.prompt()) << "ESC ended setup: " << shell.screen();
  EXPECT_EQ(shell.last_status(), 1);
  EXPECT_EQ(count_of(shell.screen(), SETUP_SCREEN), 1);
  EXPECT_EQ(count_of(shell.screen(), SETUP_QUESTION), 1) << "one screen, no question asked again";
  EXPECT_FALSE(dir_.exists("utilset.txt"));
  EXPECT_EQ(modes_difference(before_, shell.terminal().modes()), "");

  shell.line("exit");
  EXPECT_EQ(shell.terminal().wait_exit(), 0);
}

TEST_P(JobControl, CtrlZStopsAPlotAndEscAbortsItAfterFg) {
  StalledPlotter plotter(dir_);
  ASSERT_NE(plotter.path(), "") << "no plotter stand-in";
  dir_.write("a.wfm", read_file_bytes(std::string(Q57_SOURCE_DIR) + "/examples/sine_ch1.wfm"));
  dir_.write("utilset.txt", "PLOTTER=0,7,0,8,1\r\n");
  ShellSession shell(GetParam(), dir_, {{"UTILSET", dir_.file("utilset.txt")}, {"UTILLPT1", plotter.path()}});
  ASSERT_TRUE(shell.prompt());
  shell.line(program_path("plotwave") + " -p a");
  ASSERT_TRUE(shell.terminal().wait_for(PLOTTING));
  ASSERT_TRUE(shell.terminal().wait_for_local_modes(0, ECHO | ICANON)) << "plotwave holds the keyboard";

  shell.terminal().send(CTRL_Z);
  ASSERT_TRUE(shell.prompt()) << shell.screen();
  EXPECT_NE(shell.screen().find(STOPPED), std::string::npos) << "the shell saw plotwave stop";
  EXPECT_EQ(modes_difference(before_, shell.terminal().modes()), "");

  shell.line("fg");
  ASSERT_TRUE(shell.terminal().wait_for_local_modes(0, ECHO | ICANON)) << "plotwave holds the keyboard again";
  shell.terminal().send(ESC);
  ASSERT_TRUE(shell.prompt()) << "ESC ended the plot: " << shell.screen();
  EXPECT_EQ(shell.last_status(), 0) << "ESC while plotting";
  EXPECT_EQ(modes_difference(before_, shell.terminal().modes()), "");
  EXPECT_TRUE(dir_.exists("a.plt"));
}

TEST_P(JobControl, StoppedThenSentToTheBackgroundSetupEndsWithoutAKeyboard) {
  ShellSession shell(GetParam(), dir_, {{"UTILSET", dir_.file("utilset.txt")}});
  ASSERT_TRUE(shell.prompt());
  shell.line(program_path("setup"));
  ASSERT_TRUE(shell.terminal().wait_for(SETUP_QUESTION));
  ASSERT_TRUE(shell.terminal().wait_for_local_modes(0, ECHO | ICANON));
  shell.terminal().send(CTRL_Z);
  ASSERT_TRUE(shell.prompt());

  // In the background no key can come: setup reads ESC, as without a terminal.
  shell.line("bg");
  ASSERT_TRUE(shell.prompt());
  shell.line("wait %1");
  ASSERT_TRUE(shell.prompt());
  EXPECT_EQ(shell.last_status(), 1);
  EXPECT_EQ(shell.screen_after(std::string(PROMPT) + "bg").find(STOPPED), std::string::npos) << shell.screen();
  EXPECT_EQ(modes_difference(before_, shell.terminal().modes()), "");
  EXPECT_FALSE(dir_.exists("utilset.txt"));
}

TEST_P(JobControl, PlotwaveInTheBackgroundSendsItsPlotAndEnds) {
  dir_.write("a.wfm", read_file_bytes(std::string(Q57_SOURCE_DIR) + "/examples/sine_ch1.wfm"));
  dir_.write("utilset.txt", "PLOTTER=0,7,0,8,1\r\n");
  ShellSession shell(GetParam(), dir_, {{"UTILSET", dir_.file("utilset.txt")}, {"UTILLPT1", dir_.file("plotter.out")}});
  ASSERT_TRUE(shell.prompt());
  EXPECT_EQ(shell.run_in_background(program_path("plotwave") + " -p a"), 0);
  expect_terminal_untouched(shell);
  // The plotter takes the plot file with LF line ends.
  std::string plot = dir_.read("a.plt");
  std::erase(plot, '\r');
  EXPECT_EQ(dir_.read("plotter.out"), plot);
}

TEST_P(JobControl, PullwaveInTheBackgroundFetchesAndEnds) {
  SimProcess sim;
  dir_.write("utilset.txt", "PULLWAVE=COM1,9600\r\n");
  ShellSession shell(GetParam(), dir_, {{"UTILSET", dir_.file("utilset.txt")}, {"UTILCOM1", sim.far_end()}});
  ASSERT_TRUE(shell.prompt());
  EXPECT_EQ(shell.run_in_background(program_path("pullwave") + " CH1 x"), 0);
  expect_terminal_untouched(shell);
  std::string wfm = dir_.read("x.wfm");
  EXPECT_EQ(wfm.rfind("CURV CH1:", 0), 0u) << wfm.substr(0, 40);
  EXPECT_EQ(wfm.back(), ';');
}

INSTANTIATE_TEST_SUITE_P(Shells, JobControl, testing::ValuesIn(SHELLS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
