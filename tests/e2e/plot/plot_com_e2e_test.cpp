// plotwave -p to a serial plotter on the pseudo-terminal that UTILCOM1
// names. A small plotter stand-in on the other end pauses the sender with
// XOFF, checks that nothing comes while it is paused, and resumes it with
// XON; every byte of the plot must arrive, with LF line ends. Another
// stand-in closes its end in the middle of the plot.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pseudo_terminal.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wave_text.h"

namespace {

const std::string PLOTWAVE = std::string(Q57_BIN_DIR) + "/plotwave";
constexpr char XON = 0x11;
constexpr char XOFF = 0x13;

// The stand-in pauses the sender once this much has come.
constexpr std::size_t PAUSE_AFTER = 2000;
// Quiet time that counts as "the sender has stopped", and the time after it
// in which nothing may come.
constexpr int SETTLE_MS = 300;
constexpr int PAUSED_MS = 500;
constexpr int GIVE_UP_MS = 30000;

// The line is held open at our end too, so that it stays up after
// plotwave ends; neither end is inherited by plotwave, so only closing our
// own master ends the line.
PseudoTerminal plotter_line() { return PseudoTerminal(O_CLOEXEC, true); }

// Reads what comes within ms; false when nothing came.
bool read_for(int fd, int ms, std::string& into) {
  pollfd p = {fd, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0 || !(p.revents & POLLIN)) return false;
  char buf[4096];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n <= 0) return false;
  into.append(buf, static_cast<std::size_t>(n));
  return true;
}

struct StandIn {
  std::string received;
  std::size_t at_xoff = 0;     // received when XOFF was sent
  std::size_t settled = 0;     // received once the sender had stopped
  std::size_t after_wait = 0;  // received after PAUSED_MS more
};

void plotter_stand_in(int master, const std::atomic<bool>& done, StandIn& s) {
  while (s.received.size() < PAUSE_AFTER && !done) read_for(master, 50, s.received);
  s.at_xoff = s.received.size();
  ssize_t w = write(master, &XOFF, 1);
  (void)w;
  while (read_for(master, SETTLE_MS, s.received)) {
  }
  s.settled = s.received.size();
  while (read_for(master, PAUSED_MS, s.received)) {
  }
  s.after_wait = s.received.size();
  w = write(master, &XON, 1);
  int idle_ms = 0;
  while (idle_ms < GIVE_UP_MS) {
    if (read_for(master, 50, s.received)) {
      idle_ms = 0;
    } else {
      if (done) break;
      idle_ms += 50;
    }
  }
}

// Long traces make a plot far larger than the line holds; ten are the most
// one plot takes.
void write_long_traces(const TempDir& dir, int count = 10) {
  for (int i = 0; i < count; ++i) {
    std::vector<int> samples;
    for (int k = 0; k < 1024; ++k) samples.push_back(static_cast<int>(127 + 60 * std::sin(k / (10.0 + i))));
    // Appended, not prepended to a temporary: GCC 12 takes a prepend for an
    // overlapping copy when it optimises.
    std::string name = "w";
    name += std::to_string(i) + ".wfm";
    dir.write(name, ch1_wave(samples));
  }
}

TEST(PlotCom, PausedWithXoffResumedWithXonEveryByteArrives) {
  PseudoTerminal pty = plotter_line();
  ASSERT_TRUE(pty.ready()) << "no pseudo-terminal";
  TempDir dir;
  // The plot goes at the line's pace (about a millisecond a character at
  // 9600 baud): two traces are four times what the line holds.
  write_long_traces(dir, 2);
  std::vector<std::string> argv = {PLOTWAVE, "-p", "w?.wfm", "plot"};
  dir.write("set.txt", "PLOTTER=2,7,0,8,1\r\n");

  std::atomic<bool> done = false;
  StandIn s;
  std::thread stand_in(plotter_stand_in, pty.master(), std::cref(done), std::ref(s));
  RunOptions opts;
  opts.cwd = dir.path();
  opts.env = {{"UTILCOM1", pty.device()}, {"UTILSET", dir.file("set.txt")}};
  RunResult r = run_program(argv, opts);
  done = true;
  stand_in.join();

  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Plotting...(ESC to abort)"), std::string::npos);
  std::string expected = lf_line_ends(dir.read("plot.plt"));
  ASSERT_GT(expected.size(), 16384u);
  EXPECT_LT(s.settled, expected.size()) << "the sender did not stop at XOFF";
  EXPECT_EQ(s.after_wait, s.settled) << "bytes came while paused";
  EXPECT_EQ(s.received.size(), expected.size());
  EXPECT_TRUE(s.received == expected) << "the plot arrived changed";
  EXPECT_EQ(s.received.find('\r'), std::string::npos);
}

// The plotter's end of the line closes in the middle of the plot: the
// line is gone, which is the serial time-out, not a plot that was sent.
TEST(PlotCom, LineThatGoesInTheMiddleOfThePlotIsATimeOut) {
  constexpr std::size_t GONE_AFTER = 2000;
  PseudoTerminal pty = plotter_line();
  ASSERT_TRUE(pty.ready()) << "no pseudo-terminal";
  TempDir dir;
  write_long_traces(dir);
  dir.write("set.txt", "PLOTTER=2,7,0,8,1\r\n");

  std::string received;
  std::thread plotter([&] {
    int idle_ms = 0;
    while (received.size() < GONE_AFTER && idle_ms < GIVE_UP_MS)
      idle_ms = read_for(pty.master(), 50, received) ? 0 : idle_ms + 50;
    pty.hang_up();
  });
  RunOptions opts;
  opts.cwd = dir.path();
  opts.env = {{"UTILCOM1", pty.device()}, {"UTILSET", dir.file("set.txt")}};
  RunResult r = run_program({PLOTWAVE, "-p", "w?.wfm", "plot"}, opts);
  plotter.join();

  ASSERT_GE(received.size(), GONE_AFTER) << "the plot never came";
  EXPECT_EQ(r.status, 256 - 45);
  EXPECT_NE(r.out.find("Plotting...(ESC to abort)"), std::string::npos);
  EXPECT_EQ(r.err, "Serial port timeout; check connection \n");
  const std::string plot = dir.read("plot.plt");
  ASSERT_GT(plot.size(), 100000u);
  EXPECT_EQ(plot.substr(plot.size() - 7), "SP 0;\r\n") << "the plot file stays complete";
}

}  // namespace

namespace {

// A pseudo-terminal keeps 8 bits and no parity whatever is asked: a
// plotter's 7 data bits with even parity are no line its driver refused,
// and the plot goes out.
TEST(PlotCom, SevenBitsWithEvenParityOnAPseudoTerminalArePlotted) {
  PseudoTerminal pty = plotter_line();
  ASSERT_TRUE(pty.ready()) << "no pseudo-terminal";
  TempDir dir;
  dir.write("a.wfm", ch1_wave({0x80, 0x90, 0xA0}));
  dir.write("set.txt", "PLOTTER=2,7,1,7,1\r\n");  // COM1, 9600 baud, 7E1
  std::string received;
  std::atomic<bool> done = false;
  std::thread plotter([&] {
    while (!done) read_for(pty.master(), 50, received);
    while (read_for(pty.master(), 50, received)) {
    }
  });
  RunOptions opts;
  opts.cwd = dir.path();
  opts.env = {{"UTILCOM1", pty.device()}, {"UTILSET", dir.file("set.txt")}};
  RunResult r = run_program({PLOTWAVE, "-psx", "a"}, opts);  // bare, the box alone: a short plot
  done = true;
  plotter.join();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(received, lf_line_ends(dir.read("a.plt")));
}

TEST(PlotCom, APortWithoutADeviceIsNotReady) {
  TempDir dir;
  dir.write("a.wfm", ch1_wave({128}));
  dir.write("set.txt", "PLOTTER=2,7,0,8,1\r\n");
  RunOptions opts;
  opts.cwd = dir.path();
  opts.env = {{"UTILSET", dir.file("set.txt")}};  // UTILCOM1 stays empty: no COM1
  RunResult r = run_program({PLOTWAVE, "-p", "a"}, opts);
  EXPECT_EQ(r.status, 256 - 44);
  EXPECT_EQ(r.err, "Serial port not ready; check connection: \n");
  EXPECT_EQ(r.out.find("Plotting"), std::string::npos);
  EXPECT_TRUE(dir.exists("a.plt"));
}

}  // namespace
