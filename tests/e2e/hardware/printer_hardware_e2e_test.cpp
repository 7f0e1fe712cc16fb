// plotwave -p to LPT1 over the printer-port model, behind either driver
// (lp, usblp): the status it finds before the first character ends the run
// in the order off line, out of paper, error; a printer that goes busy, off
// line, out of paper or into error in the middle of a plot holds the
// sender, which waits on the status and never offers a kept byte to a
// faulted printer, and every byte arrives once; ESC ends the run while the
// printer stays faulted or busy, also where the driver sleeps in a write;
// a device that does not open says why.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "tests/e2e/hardware/hardware_model.h"
#include "tests/support/pty_session.h"
#include "tests/support/run_program.h"
#include "tests/support/wave_text.h"

namespace {

const std::string PLOTWAVE = std::string(Q57_BIN_DIR) + "/plotwave";
const std::string ANNOUNCE = "Plotting...(ESC to abort)";
constexpr int LOG_WAIT_MS = 20000;
// Status polls the sender makes while the printer holds it, before ESC:
// it is polling, not stuck in a write.
constexpr std::size_t POLLS_BEFORE_ESC = 20;

std::string driver_statement(const char* driver) { return std::string("driver ") + driver; }

void write_plot_files(const TempDir& dir, const std::string& wave) {
  dir.write("a.wfm", wave);
  dir.write("utilset.txt", "PLOTTER=0,7,0,8,1\r\n");
}

// plotwave -p of a.wfm (that wave) in dir, LPT1 being the model's printer
// at dir/lp0.
RunResult plot_to_printer(const TempDir& dir, const HardwareModel& model, const std::string& wave) {
  write_plot_files(dir, wave);
  RunOptions options;
  options.cwd = dir.path();
  options.env = model.env();
  options.env.emplace_back("UTILLPT1", dir.file("lp0"));
  options.unset = {"UTILSET"};
  // Far beyond a plot that fails at once; short of the lp driver's 10 s
  // sleep on a faulted printer, should the program wait it out.
  options.time_limit_s = 8;
  return run_program({PLOTWAVE, "-p", "a"}, options);
}

std::string long_wave() {
  std::vector<int> samples;
  for (int i = 0; i < 256; ++i) samples.push_back((i * 7) % 256);
  return ch1_wave(samples);
}

// Writes the printer refused that came right after another refusal, with
// no status request between: a sender that retries in a loop of its own,
// blind to the status and deaf to the keyboard.
std::size_t blind_retries(const std::vector<ModelEvent>& log) {
  std::size_t retries = 0;
  bool refused = false;
  for (const ModelEvent& e : log) {
    if (e.what == "status") refused = false;
    if (e.what != "refuse") continue;
    if (refused) ++retries;
    refused = true;
  }
  return retries;
}

struct StatusCase {
  const char* name;
  const char* driver;
  const char* state;
  int status;
  const char* message;
};

class PrinterStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(PrinterStatus, BeforeTheFirstCharacterEndsTheRun) {
  const StatusCase& c = GetParam();
  TempDir dir;
  HardwareModel model(dir);
  model.lpt(dir.file("lp0"), "lpt", {driver_statement(c.driver), std::string("status ") + c.state});
  RunResult run = plot_to_printer(dir, model, ch1_wave({0x80, 0x81, 0x7F, 0xA0}));
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, c.message);
  EXPECT_EQ(run.out.find(ANNOUNCE), std::string::npos);
  EXPECT_EQ(dir.read("lp0"), "") << "nothing printed";
  EXPECT_TRUE(events_of(model.log("lpt"), "accept").empty());
}

// A printer out of paper also shows its error line: the first state that
// applies in the order of testing wins. A USB printer's status byte has
// the same three lines.
INSTANTIATE_TEST_SUITE_P(
    States, PrinterStatus,
    testing::Values(StatusCase{"OffLine", "lp", "off-line", 256 - 48, "Printer off line \n"},
                    StatusCase{"PaperOut", "lp", "paper-out", 256 - 49, "Printer out of paper \n"},
                    StatusCase{"Error", "lp", "error", 256 - 46, "Parallel port error; check connection \n"},
                    StatusCase{"UsbOffLine", "usblp", "off-line", 256 - 48, "Printer off line \n"},
                    StatusCase{"UsbPaperOut", "usblp", "paper-out", 256 - 49, "Printer out of paper \n"},
                    StatusCase{"UsbError", "usblp", "error", 256 - 46, "Parallel port error; check connection \n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The printer leaves the ready state after 300 bytes, or as the 301st
// write is offered (lp takes a byte a write; usblp a block, so there as
// the second block is), and comes back 300 ms later. Busy or off line, lp refuses bytes
// and the sender keeps the one it could not hand over; out of paper or in
// error after a byte, the sender asks the status first and offers nothing;
// a fault that comes as a byte is offered fails that write (at once with
// LPABORT, else out of lp's 10 s sleep, which the sender's bound on the
// write cuts short) and the kept byte is not offered again until the
// status is clear. usblp takes every write at once and the sender waits,
// on poll, for its transfer to go. Either way every byte arrives once.
enum class Refusals { none, some, one };

struct MidPlotCase {
  const char* name;
  const char* driver;
  const char* event;
  bool abort_refused;
  Refusals refusals;
  std::vector<std::string> sleeps;        // "sleep", then "slept" or "interrupted", each time
  std::vector<std::string> abort_events;  // what LPABORT was asked, in order
};

class PrinterMidPlot : public testing::TestWithParam<MidPlotCase> {};

TEST_P(PrinterMidPlot, HoldsTheSenderAndEveryByteArrivesOnce) {
  const MidPlotCase& c = GetParam();
  TempDir dir;
  HardwareModel model(dir);
  std::vector<std::string> script = {driver_statement(c.driver), c.event};
  if (c.abort_refused) script.push_back("abort-refused");
  model.lpt(dir.file("lp0"), "lpt", script);
  RunResult run = plot_to_printer(dir, model, long_wave());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find(ANNOUNCE), run.out.size() - ANNOUNCE.size());
  const std::string expected = lf_line_ends(dir.read("a.plt"));
  ASSERT_GT(expected.size(), 600u);
  EXPECT_EQ(dir.read("lp0"), expected);
  const std::vector<ModelEvent> log = model.log("lpt");
  EXPECT_EQ(bytes_of(log, "accept"), expected);
  ASSERT_EQ(events_of(log, "lines").size(), 1u);
  const std::size_t refused = events_of(log, "refuse").size();
  switch (c.refusals) {
    case Refusals::none:
      EXPECT_EQ(refused, 0u);
      break;
    case Refusals::some:
      EXPECT_GT(refused, 0u);
      break;
    case Refusals::one:
      EXPECT_EQ(refused, 1u) << "the kept byte is offered again only once the status is clear";
      break;
  }
  EXPECT_EQ(blind_retries(log), 0u) << "a refused byte is tried again only after a look at the status";
  std::vector<std::string> sleeps;
  for (const ModelEvent& e : log)
    if (e.what == "sleep" || e.what == "slept" || e.what == "interrupted") sleeps.push_back(e.what);
  EXPECT_EQ(sleeps, c.sleeps);
  std::vector<std::string> abort;
  for (const ModelEvent& e : events_of(log, "abort")) abort.push_back(e.arg);
  EXPECT_EQ(abort, c.abort_events) << "told to fail at once, and as it was again at the end";
  EXPECT_EQ(log.back().what, "exit");
  if (std::string(c.driver) == "usblp") {
    EXPECT_EQ(log.back().arg, "dropped 0") << "the sender waited for the last transfer";
  }
}

const std::vector<std::string> SET_AND_RESTORED = {"1", "0"};

INSTANTIATE_TEST_SUITE_P(
    States, PrinterMidPlot,
    testing::Values(
        MidPlotCase{"Busy", "lp", "at accepted 300 status busy for 300", false, Refusals::some, {}, SET_AND_RESTORED},
        MidPlotCase{
            "OffLine", "lp", "at accepted 300 status off-line for 300", false, Refusals::some, {}, SET_AND_RESTORED},
        MidPlotCase{
            "PaperOut", "lp", "at accepted 300 status paper-out for 300", false, Refusals::none, {}, SET_AND_RESTORED},
        MidPlotCase{"Error", "lp", "at accepted 300 status error for 300", false, Refusals::none, {}, SET_AND_RESTORED},
        MidPlotCase{"PaperOutAsOffered",
                    "lp",
                    "at offered 301 status paper-out for 300",
                    false,
                    Refusals::one,
                    {},
                    SET_AND_RESTORED},
        MidPlotCase{"ErrorAsOfferedWithoutAbort",
                    "lp",
                    "at offered 301 status error for 300",
                    true,
                    Refusals::one,
                    {"sleep", "interrupted"},
                    {"refused"}},
        MidPlotCase{"UsbBusy", "usblp", "at accepted 300 status busy for 300", false, Refusals::none, {}, {"1"}},
        MidPlotCase{
            "UsbPaperOut", "usblp", "at accepted 300 status paper-out for 300", false, Refusals::none, {}, {"1"}},
        MidPlotCase{"UsbPaperOutAsOffered",
                    "usblp",
                    "at offered 2 status paper-out for 300",
                    false,
                    Refusals::none,
                    {},
                    {"1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A ready printer gets the plot in blocks, each of them one write (on
// usblp, one transfer) after one look at the status and one after it:
// never a transfer and two status requests for every byte, which cost
// about 58,000 control transfers for a 29 KB plot, and which some printers
// answer with status data in what they print (usblp.c's own warning).
TEST(PrinterBlocks, AReadyUsbPrinterGetsThePlotInBlocks) {
  TempDir dir;
  HardwareModel model(dir);
  model.lpt(dir.file("lp0"), "lpt", {driver_statement("usblp")});
  RunResult run = plot_to_printer(dir, model, long_wave());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string expected = lf_line_ends(dir.read("a.plt"));
  EXPECT_EQ(dir.read("lp0"), expected);
  const std::vector<ModelEvent> log = model.log("lpt");
  const std::size_t transfers = events_of(log, "submit").size();
  const std::size_t status_requests = events_of(log, "status").size();
  EXPECT_LE(transfers, expected.size() / 512 + 1) << "blocks of a kilobyte, not bytes";
  EXPECT_LE(status_requests, 2 * transfers + 3) << "one before each block, one after it, one before and after all";
}

// A USB printer that goes away in the middle of a plot (usblp_disconnect:
// switched off, its cable pulled, or its interface taken by a spooler's
// own driver), after a byte or as one is offered, ends the run at once:
// the port reads as off line, and a line says the device went away. The
// sender asks nothing more of it after the first call that failed.
struct GoneCase {
  const char* name;
  const char* event;
  std::size_t accepted;  // bytes the printer took before it went
};

class PrinterGone : public testing::TestWithParam<GoneCase> {};

TEST_P(PrinterGone, EndsTheRunAtOnceAndSaysSo) {
  const GoneCase& c = GetParam();
  TempDir dir;
  HardwareModel model(dir);
  model.lpt(dir.file("lp0"), "lpt", {driver_statement("usblp"), c.event});
  RunResult run = plot_to_printer(dir, model, long_wave());
  EXPECT_EQ(run.status, 256 - 48);
  EXPECT_EQ(run.err, "Printer off line \nLPT1 " + dir.file("lp0") +
                         ": no device (it went away: switched off, unplugged, or taken by another driver)\n");
  EXPECT_NE(run.out.find(ANNOUNCE), std::string::npos);
  const std::vector<ModelEvent> log = model.log("lpt");
  EXPECT_EQ(events_of(log, "accept").size(), c.accepted);
  EXPECT_EQ(events_of(log, "gone").size(), 1u) << "one call found it gone, and the run ended";
}

INSTANTIATE_TEST_SUITE_P(Moments, PrinterGone,
                         testing::Values(GoneCase{"AfterAByte", "at accepted 300 unplug", 300},
                                         GoneCase{"AsTheFirstWriteIsOffered", "at offered 1 unplug", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Waits until the log says so; false when it never does.
bool wait_for_log(const HardwareModel& model, const std::function<bool(const std::vector<ModelEvent>&)>& done) {
  for (int waited = 0; waited < LOG_WAIT_MS; waited += 10) {
    if (done(model.log("lpt"))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Status requests after the printer left the ready state.
std::size_t polls_after_fault(const std::vector<ModelEvent>& log) {
  std::size_t polls = 0;
  bool faulted = false;
  for (const ModelEvent& e : log) {
    if (e.what == "lines") faulted = true;
    if (faulted && e.what == "status") ++polls;
  }
  return polls;
}

// The printer stays out of paper, in error or busy after 300 bytes: the
// sender keeps polling the status, looks at it (and at the keyboard) before
// every retry of a refused byte, never waits out a driver's sleep, and ESC
// ends the run with an empty line and status 0. Without LPABORT, lp sleeps
// in the write that meets the fault; the sender's bound on the write cuts
// that sleep short. How soon ESC is answered follows from those: each write
// is bounded, and the keyboard is looked at after every status poll.
struct EscCase {
  const char* name;
  const char* driver;
  const char* event;
  bool abort_refused;
  std::size_t sleeps;  // how many of lp's sleeps the sender met (and cut short)
};

class PrinterEsc : public testing::TestWithParam<EscCase> {};

TEST_P(PrinterEsc, EndsTheRunWhileThePrinterHoldsIt) {
  const EscCase& c = GetParam();
  TempDir dir;
  HardwareModel model(dir);
  std::vector<std::string> script = {driver_statement(c.driver), c.event};
  if (c.abort_refused) script.push_back("abort-refused");
  model.lpt(dir.file("lp0"), "lpt", script);
  write_plot_files(dir, long_wave());
  std::vector<std::pair<std::string, std::string>> env = model.env();
  env.emplace_back("UTILLPT1", dir.file("lp0"));
  env.emplace_back("UTILSET", dir.file("utilset.txt"));
  PtySession run({PLOTWAVE, "-p", "a"}, dir.path(), env);
  ASSERT_TRUE(wait_for_log(model, [](const std::vector<ModelEvent>& log) {
    return polls_after_fault(log) >= POLLS_BEFORE_ESC;
  })) << "the sender stopped polling the status";
  run.type("\x1b");
  EXPECT_EQ(run.wait_exit(), 0);
  const std::string screen = run.screen();
  ASSERT_GE(screen.size(), ANNOUNCE.size() + 1);
  EXPECT_EQ(screen.substr(screen.size() - ANNOUNCE.size() - 1), ANNOUNCE + "\n")
      << "an empty line after the announcement";
  const std::vector<ModelEvent> log = model.log("lpt");
  EXPECT_EQ(events_of(log, "sleep").size(), c.sleeps);
  EXPECT_EQ(events_of(log, "interrupted").size(), c.sleeps);
  EXPECT_TRUE(events_of(log, "slept").empty()) << "the sender waited out the driver's sleep";
  EXPECT_EQ(blind_retries(log), 0u) << "the sender retried without a look at the status and the keyboard";
  EXPECT_EQ(events_of(log, "accept").size(), 300u);
}

INSTANTIATE_TEST_SUITE_P(States, PrinterEsc,
                         testing::Values(EscCase{"PaperOut", "lp", "at accepted 300 status paper-out", false, 0},
                                         EscCase{"Busy", "lp", "at accepted 300 status busy", false, 0},
                                         EscCase{"ErrorAsOfferedWithoutAbort", "lp", "at offered 301 status error",
                                                 true, 1},
                                         EscCase{"UsbPaperOut", "usblp", "at accepted 300 status paper-out", false, 0},
                                         EscCase{"UsbBusy", "usblp", "at accepted 300 status busy", false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A device that does not open leaves the port off line, with the status
// the old suite gives, and a line after the message says why: another
// program holds it (the driver's busy bit), the user may not open it, or
// there is no such device.
struct OpenCase {
  const char* name;
  const char* driver;
  const char* open_error;  // the script's, or nullptr: a second program holds the device
  const char* why;
};

class PrinterOpen : public testing::TestWithParam<OpenCase> {};

TEST_P(PrinterOpen, FailsOffLineAndSaysWhy) {
  const OpenCase& c = GetParam();
  TempDir dir;
  HardwareModel model(dir);
  std::vector<std::string> script = {driver_statement(c.driver)};
  if (c.open_error) script.push_back(std::string("open-error ") + c.open_error);
  model.lpt(dir.file("lp0"), "lpt", script);
  dir.write("lp0", "");
  pid_t holder = -1;
  if (!c.open_error) {
    RunOptions options;
    options.env = model.env();
    holder = start_program({Q57_HW_MODEL_LP_PROBE, dir.file("lp0"), "hold"}, options);
    ASSERT_GT(holder, 0);
    ASSERT_TRUE(
        wait_for_log(model, [](const std::vector<ModelEvent>& log) { return !events_of(log, "open").empty(); }));
  }
  RunResult run = plot_to_printer(dir, model, ch1_wave({0x80, 0x81}));
  if (holder > 0) {
    kill(holder, SIGTERM);
    wait_program(holder);
  }
  EXPECT_EQ(run.status, 256 - 48);
  EXPECT_EQ(run.err, "Printer off line \nLPT1 " + dir.file("lp0") + ": " + c.why + "\n");
  EXPECT_EQ(run.out.find(ANNOUNCE), std::string::npos);
  if (holder > 0) {
    RunResult after = plot_to_printer(dir, model, ch1_wave({0x80, 0x81}));
    EXPECT_EQ(after.status, 0) << "the holder's end released the printer: " << after.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, PrinterOpen,
    testing::Values(OpenCase{"Busy", "lp", nullptr, "in use by another program (a print spooler?)"},
                    OpenCase{"UsbBusy", "usblp", nullptr, "in use by another program (a print spooler?)"},
                    OpenCase{"PermissionDenied", "lp", "EACCES", "permission denied (is the user in the lp group?)"},
                    OpenCase{"NoDevice", "usblp", "ENOENT", "no device (No such file or directory)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
