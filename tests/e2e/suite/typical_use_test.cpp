// The typical use of the suite, as a user goes through it in one fresh
// directory: setup, answered on a terminal, writes the settings file; with
// it pullwave fetches CH1 from the instrument (q57sim on COM1), gridwave
// tables the trace, plotwave plots it to a serial plotter on COM2 (a
// stand-in on a pseudo-terminal), pushwave stores it into REF2 and pullwave
// reads REF2 back.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/curve_check.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/pty_session.h"
#include "tests/support/run_program.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wave_text.h"

namespace {

const std::string ESC = "\x1b";
const std::string MAIN_MENU = "What utility characteristic do you want to configure?";
const std::string SAVING = "Saving your selections...\n";
// What the instrument receives of the READY handshake at one baud rate:
// DC1 and ";", then ";" alone. A baud or port search would repeat it.
const std::string HANDSHAKE = "\x11;;";
const std::string PULL_BANNER =
    "PULLWAVE - Q57 Series waveform transfer utility\nQ57 Series waveform utilities  Ver. 2.0\n";
const std::string PUSH_BANNER =
    "PUSHWAVE - Q57 Series waveform transfer utility\nQ57 Series waveform utilities  Ver. 2.0\n";
const std::string GRID_HEADINGS = "SAMPLE #\tVALUE\tTIME\tVOLTS";
constexpr const char* ANNOUNCE = "Plotting...(ESC to abort)";
// The file that the setup session of the typical use writes.
const std::string TYPICAL_SETTINGS =
    "PULLWAVE=COM1,9600\r\nPUSHWAVE=COM1,9600\r\nPLOTTER=3,6,0,8,1\r\nPLOTPENS=2,3,4,5\r\n";

// How long the stand-in reads on after the sender has ended: the bytes are
// in the terminal's buffer by then, so this only bounds a broken run.
constexpr int STAND_IN_POLL_MS = 50;

// A serial plotter on a pseudo-terminal: takes everything sent to it and
// notes the line speed that the sender set (both ends share one termios).
class PlotterStandIn {
 public:
  PlotterStandIn() {
    if (line_.ready()) reader_ = std::thread([this] { take_all(); });
  }
  ~PlotterStandIn() { finish(); }
  PlotterStandIn(const PlotterStandIn&) = delete;
  PlotterStandIn& operator=(const PlotterStandIn&) = delete;

  bool ready() const { return line_.ready(); }
  const std::string& port() const { return line_.device(); }
  // Once the sender has ended: everything the plotter received.
  const std::string& finish() {
    done_ = true;
    if (reader_.joinable()) reader_.join();
    return received_;
  }
  speed_t speed() const { return speed_; }

 private:
  void take_all() {
    for (;;) {
      pollfd p = {line_.master(), POLLIN, 0};
      char buf[4096];
      ssize_t n = 0;
      if (poll(&p, 1, STAND_IN_POLL_MS) > 0 && (p.revents & POLLIN)) n = read(line_.master(), buf, sizeof buf);
      if (n > 0) {
        if (received_.empty()) {
          termios t;
          if (tcgetattr(line_.master(), &t) == 0) speed_ = cfgetospeed(&t);
        }
        received_.append(buf, static_cast<std::size_t>(n));
      } else if (done_) {
        return;
      }
    }
  }

  PseudoTerminal line_{0, true};  // the slave held keeps the line up between programs
  std::thread reader_;
  std::atomic<bool> done_ = false;
  std::string received_;
  speed_t speed_ = B0;
};

// The pen numbers of every "SP n;" line of a plot, in order.
std::vector<int> pen_selects(const std::string& plot) {
  std::vector<int> pens;
  for (const std::string& line : lines_of(plot)) {
    int pen = -1;
    if (std::sscanf(line.c_str(), "SP %d;", &pen) == 1) pens.push_back(pen);
  }
  return pens;
}

// The VALUE column of a gridwave table, row by row.
std::vector<int> table_values(const std::string& table) {
  std::vector<std::string> lines = lines_of(table);
  std::vector<int> values;
  std::size_t row = 0;
  while (row < lines.size() && lines[row] != GRID_HEADINGS) ++row;
  for (++row; row < lines.size(); ++row) {
    int number = 0;
    int value = 0;
    if (std::sscanf(lines[row].c_str(), "%d\t%d", &number, &value) != 2) break;
    values.push_back(value);
  }
  return values;
}

class TypicalUse : public ::testing::Test {
 protected:
  std::string settings_path() const { return dir_.file("q57.set"); }

  // Answers one settings group after the main menu (the count-th) shows.
  void answer(PtySession& setup, const std::string& keys, int count) {
    ASSERT_TRUE(setup.wait_for(MAIN_MENU, count)) << setup.screen();
    setup.type(keys);
    ASSERT_TRUE(setup.wait_for(SAVING, count)) << setup.screen();
  }

  // Runs one tool as the user would, with the settings file and the ports
  // of this machine: the instrument on COM1, a serial plotter on COM2 and
  // a file as the printer port LPT1.
  RunResult run(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {program_path(args[0])};
    argv.insert(argv.end(), args.begin() + 1, args.end());
    RunOptions opts;
    opts.cwd = dir_.path();
    opts.env = {{"UTILSET", settings_path()},
                {"UTILCOM1", sim_.far_end()},
                {"UTILCOM2", plotter_.port()},
                {"UTILLPT1", dir_.file("lpt1.out")}};
    return run_program(argv, opts);
  }

  // What the instrument received during the last run, once `expected` has
  // all come (and no more than that).
  std::string received_since(std::size_t& mark, const std::string& expected) {
    sim_.wait_received(sim_.received().substr(0, mark) + expected);
    std::string all = sim_.received();
    std::string part = all.substr(mark);
    mark = all.size();
    return part;
  }

  TempDir dir_;
  SimProcess sim_{{"--verbose"}};
  PlotterStandIn plotter_;
};

TEST_F(TypicalUse, SetupThenFetchTableStoreAndPlot) {
  ASSERT_TRUE(plotter_.ready()) << "no pseudo-terminal";

  // 1. setup: the transfer tools on COM1 at 9600 baud, the plotter on COM2
  // at 4800 baud (baud code 6), pens 2 for the title, 3 for the graticule,
  // 4 and 5 for the traces; ESC at the main menu leaves.
  {
    PtySession setup(program_path("setup"), dir_.path(), {{"UTILSET", settings_path()}});
    answer(setup, "4\r1\r4\r", 1);
    answer(setup, "5\r1\r4\r", 2);
    answer(setup, "2\r3\r6\r0\r8\r1\r", 3);
    answer(setup, "3\r2\r3\r4, 5\r", 4);
    ASSERT_TRUE(setup.wait_for(MAIN_MENU, 5)) << setup.screen();
    setup.type(ESC);
    EXPECT_EQ(setup.wait_exit(), 1);
    std::string screen = setup.screen();
    EXPECT_NE(screen.find("\t3 - Serial: COM2\n"), std::string::npos);
    EXPECT_NE(screen.find("\nWhat baud rate is your printer set to?\n"), std::string::npos)
        << "a serial plotter is asked for its line settings";
  }
  ASSERT_EQ(dir_.read("q57.set"), TYPICAL_SETTINGS);
  std::size_t mark = 0;

  // 2. pullwave CH1 trace: one handshake at the fixed port and rate, then
  // the query; the reply goes unchanged into trace.wfm.
  RunResult r = run({"pullwave", "CH1", "trace"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, PULL_BANNER);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(received_since(mark, HANDSHAKE + "CURV? CH1;"), HANDSHAKE + "CURV? CH1;");
  EXPECT_EQ(sim_.error_output().find("garbled"), std::string::npos) << "the line was not at the instrument's 9600";
  std::string trace = dir_.read("trace.wfm");
  ParsedCurve curve;
  std::string why;
  ASSERT_TRUE(parse_curve_message(trace, curve, why)) << why;
  EXPECT_EQ(curve.preamble, "CURV CH1");
  EXPECT_EQ(curve.samples.size(), 1024u);
  EXPECT_EQ(curve.rest, ";");
  const std::string data = trace.substr(trace.find(':'));

  // 3. gridwave trace: one row per sample, the sample values in order.
  r = run({"gridwave", "trace"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string table = dir_.read("trace.txt");
  EXPECT_EQ(table.rfind("Channel:\tCH1\t\r\n", 0), 0u);
  EXPECT_EQ(table_values(table), curve.samples);

  // 4. plotwave -p trace: trace.plt, drawn with the pens of the settings
  // file (title, graticule, the labels and the trace of slot 0, then pen 0),
  // sent to the plotter at 4800 baud with LF line ends: the pace of the
  // line, a character once the one before has had its time.
  r = run({"plotwave", "-p", "trace"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.find(ANNOUNCE), r.out.size() - std::string(ANNOUNCE).size()) << r.out;
  std::string plot = dir_.read("trace.plt");
  EXPECT_EQ(plot.rfind("IP; SC 0, 1000, 0, 800;\r\nSP 2;\r\n", 0), 0u);
  EXPECT_EQ(pen_selects(plot), (std::vector<int>{2, 3, 4, 4, 0}));
  const std::string& plotted = plotter_.finish();
  EXPECT_EQ(plotted.size(), lf_line_ends(plot).size());
  EXPECT_TRUE(plotted == lf_line_ends(plot)) << "the plot arrived changed";
  EXPECT_EQ(plotted.find('\r'), std::string::npos);
  EXPECT_EQ(plotter_.speed(), B4800);
  EXPECT_EQ(sim_.received().size(), mark) << "the plot went to the instrument";
  EXPECT_FALSE(dir_.exists("lpt1.out")) << "the plot went to the printer port";

  // 5. pushwave REF2 trace: the store command with everything from the
  // file's first ":" on.
  r = run({"pushwave", "REF2", "trace"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, PUSH_BANNER);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(received_since(mark, HANDSHAKE + "CURV REF2" + data), HANDSHAKE + "CURV REF2" + data);

  // ... and pullwave REF2 back: the same curve data.
  r = run({"pullwave", "REF2", "back"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, PULL_BANNER);
  EXPECT_EQ(received_since(mark, HANDSHAKE + "CURV? REF2;"), HANDSHAKE + "CURV? REF2;");
  EXPECT_EQ(dir_.read("back.wfm"), "CURV REF2" + data);
  EXPECT_EQ(sim_.error_output().find("garbled"), std::string::npos);
}

// Later the user moves the plotter to the printer port: setup offers the
// current port, replaces the PLOTTER= line in place, and the next plot goes
// to LPT1 with the same pens.
TEST_F(TypicalUse, PlotterMovedToThePrinterPort) {
  dir_.write("q57.set", TYPICAL_SETTINGS);
  dir_.write("trace.wfm", ch1_wave({0x80, 0x90, 0xA0, 0x90, 0x80}));
  {
    PtySession setup(program_path("setup"), dir_.path(), {{"UTILSET", settings_path()}});
    answer(setup, "2\r0\r", 1);
    ASSERT_TRUE(setup.wait_for(MAIN_MENU, 2)) << setup.screen();
    setup.type(ESC);
    EXPECT_EQ(setup.wait_exit(), 1);
    std::string screen = setup.screen();
    EXPECT_NE(screen.find("\t3 - Serial: COM2\n\rCurrent: 3;  Your selection: "), std::string::npos) << screen;
    EXPECT_EQ(screen.find("What baud rate"), std::string::npos) << "a parallel port has no line settings";
  }
  ASSERT_EQ(dir_.read("q57.set"),
            "PULLWAVE=COM1,9600\r\nPUSHWAVE=COM1,9600\r\nPLOTTER=0,7,0,8,1\r\nPLOTPENS=2,3,4,5\r\n");

  RunResult r = run({"plotwave", "-p", "trace"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string plot = dir_.read("trace.plt");
  EXPECT_EQ(pen_selects(plot), (std::vector<int>{2, 3, 4, 4, 0}));
  EXPECT_EQ(dir_.read("lpt1.out"), lf_line_ends(plot));
  EXPECT_EQ(plotter_.finish(), "") << "the plot went to COM2";
  EXPECT_EQ(sim_.received(), "") << "the plot went to the instrument";
}

}  // namespace
