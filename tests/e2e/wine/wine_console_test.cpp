// Programs of the Windows build under Wine on a pseudo-terminal, which
// Wine's console reads keys from: setup answered as a user types, and ESC
// ending a transfer that waits on the line. Wine's console draws its screen
// buffer on the terminal rather than the text as written, so the tests
// judge by the files, the exit status and what the instrument received.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/wine/wine_programs.h"
#include "tests/support/pty_session.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string ESC = "\x1b";
constexpr const char* LAUNCHER = "run-under-wine";

class WineConsole : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(windows_bin_.empty()) << "Q57_WINDOWS_BIN_DIR names no folder of Windows programs";
    ASSERT_FALSE(wine_run_.empty()) << "Q57_WINE_RUN names no script that runs them";
  }

  // The session starts one program without arguments: a script that runs
  // the Windows program with its arguments under Wine.
  std::string launcher(const std::string& program, const std::vector<std::string>& args) const {
    std::string text = "#!/bin/sh\nexec '" + wine_run_ + "' '" + windows_bin_ + "/" + program + ".exe'";
    for (const std::string& a : args) text += " '" + a + "'";
    dir_.write(LAUNCHER, text + "\n");
    std::filesystem::permissions(dir_.file(LAUNCHER), std::filesystem::perms::owner_all);
    return dir_.file(LAUNCHER);
  }

  std::string settings() const { return dir_.exists("utilset.txt") ? dir_.read("utilset.txt") : "(none)"; }

  const std::string windows_bin_ = windows_bin_dir();
  const std::string wine_run_ = wine_runner();
  TempDir dir_;
};

class WineSetup : public WineConsole {
 protected:
  // The exit status once the keys are typed.
  int run(const std::string& keys) {
    PtySession session(launcher("setup", {}), dir_.path(), {{"UTILSET", "utilset.txt"}});
    session.type(keys);
    return session.wait_exit();
  }
};

// Item 4, COM1, 9600 baud: saved, then ESC at the main menu ends setup.
TEST_F(WineSetup, SavesTheFixedPortOfPullwave) {
  EXPECT_EQ(run("4\r1\r4\r" + ESC), 1);
  EXPECT_EQ(settings(), "PULLWAVE=COM1,9600\r\n");
}

// An arrow key is one ignored key, Backspace takes back the last digit.
TEST_F(WineSetup, KeysArriveAsFromAPcKeyboard) {
  EXPECT_EQ(run("5\r\x1b[A3\x7f"
                "2\r3\r" +
                ESC),
            1);
  EXPECT_EQ(settings(), "PUSHWAVE=COM2,2400\r\n");
}

// The keys of the first test, with ESC where the rate is asked: nothing saved.
TEST_F(WineSetup, EscAtAQuestionSavesNothing) {
  EXPECT_EQ(run("4\r1\r" + ESC), 1);
  EXPECT_EQ(settings(), "(none)");
}

// A 1024-sample reply at 300 baud takes over a minute; ESC typed while it
// comes in ends pullwave at once with status 0, the file of its name left as
// it was and no other file left beside it.
TEST_F(WineConsole, EscEndsAPullDuringASlowReply) {
  SimProcess sim({"--paced", "--baud", "300"});
  dir_.write("utilset.txt", "PULLWAVE=COM1,300\r\n");
  const std::string earlier = "CURV CH1:01010D480200000480817FA000;";
  dir_.write("trace.wfm", earlier);
  PtySession session(launcher("pullwave", {"CH1", "trace"}), dir_.path(),
                     {{"UTILSET", "utilset.txt"}, {"UTILCOM1", wine_path(sim.far_end())}});
  ASSERT_TRUE(sim.wait_received("CURV? CH1;"));
  session.type(ESC);
  EXPECT_EQ(session.wait_exit(), 0);
  EXPECT_EQ(dir_.read("trace.wfm"), earlier) << "the file as it was";
  auto entries = std::filesystem::directory_iterator(dir_.path());
  EXPECT_EQ(std::distance(begin(entries), end(entries)), 3) << "the settings, the launcher and trace.wfm alone";
}

}  // namespace
