// What the link adds as the programs run: the lines that say why no
// instrument was found, the progress line on a terminal, and the trace of
// the line.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "tests/support/far_end.h"
#include "tests/support/pty_session.h"
#include "tests/support/screen_text.h"
#include "tests/support/transfer_session.h"

namespace {

constexpr uid_t NOBODY = 65534;
constexpr const char* PULL_NOT_AVAILABLE = "Comm port specified in setup environment variable \"PULLWAVE\": ";

RunResult pull_with(const TempDir& dir, const std::string& settings,
                    const std::vector<std::pair<std::string, std::string>>& env) {
  dir.write("utilset.txt", settings);
  RunOptions options;
  options.cwd = dir.path();
  options.env = env;
  options.env.emplace_back("UTILSET", dir.file("utilset.txt"));
  return run_program({built_program("pullwave"), "CH1", "t"}, options);
}

TEST(LinkReportE2e, AMissingDeviceSaysSo) {
  TempDir dir;
  RunResult pull = pull_with(dir, "PULLWAVE=COM3,9600\r\n", {{"UTILCOM3", "/nonexistent"}});
  EXPECT_EQ(pull.status, 1);
  EXPECT_EQ(pull.out, pull_heading() + PULL_NOT_AVAILABLE + "COM3 not available\n");
  EXPECT_EQ(pull.err, "COM3 /nonexistent: no device (No such file or directory)\n");
}

TEST(LinkReportE2e, ALineNobodyAnswersHasNoAnswerAtAnyRate) {
  FarEnd line;  // nobody answers there
  ASSERT_FALSE(line.device().empty());
  TempDir dir;
  RunResult pull = pull_with(dir, "PULLWAVE=COM1,AUTO\r\n", {{"UTILCOM1", line.device()}});
  EXPECT_EQ(pull.status, 256 - 53);
  EXPECT_EQ(pull.out, pull_heading());
  EXPECT_EQ(pull.err,
            "No response from instrument\nCOM1 " + line.device() + ": no answer at 9600, 2400, 1200 or 300 baud\n");
}

void become_nobody() {
  if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0) _exit(127);
}

// The line names the group the device's file lets read and write it, where
// one does; a device root alone may open is just permission denied.
struct DeniedCase {
  const char* name;
  const char* group;  // nullptr: root's group
  mode_t mode;
  const char* hint;
};
class DeniedDevices : public ::testing::TestWithParam<DeniedCase> {};

TEST_P(DeniedDevices, ADeviceTheUserMayNotOpenIsPermissionDenied) {
  const DeniedCase& c = GetParam();
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as an unprivileged user";
  gid_t gid = 0;
  if (c.group) {
    const group* named = getgrnam(c.group);
    if (!named) GTEST_SKIP() << "no group " << c.group << " on this machine";
    gid = named->gr_gid;
  }
  SimProcess sim;
  TempDir dir;
  chmod(dir.path().c_str(), 0777);  // the unprivileged run writes its output file here
  dir.write("utilset.txt", "PULLWAVE=COM1,9600\r\n");
  ASSERT_EQ(chown(sim.far_end().c_str(), 0, gid), 0);
  ASSERT_EQ(chmod(sim.far_end().c_str(), c.mode), 0);
  PtySession run(write_batch_file(dir, {built_program("pullwave"), "CH1", "t"},
                                  {{"UTILCOM1", sim.far_end()}, {"UTILSET", dir.file("utilset.txt")}}),
                 dir.path(), {}, become_nobody);
  EXPECT_EQ(run.wait_exit(), 1);
  EXPECT_EQ(run.screen(), pull_heading() + PULL_NOT_AVAILABLE + "COM1 not available\nCOM1 " + sim.far_end() +
                              ": permission denied" + c.hint + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Groups, DeniedDevices,
    ::testing::Values(DeniedCase{"root_alone", nullptr, 0600, ""},
                      DeniedCase{"dialout_as_on_debian", "dialout", 0660, " (is the user in the dialout group?)"},
                      DeniedCase{"uucp_as_on_arch", "uucp", 0660, " (is the user in the uucp group?)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The lowest and highest volts of a 1 V/div channel curve as the file holds
// it, in the summary's form.
std::string volts_range_of(const std::string& wfm) {
  constexpr std::size_t SAMPLES_AT = 16;  // settings bytes, header byte, count after the ":"
  const std::size_t first = wfm.find(':') + 1 + SAMPLES_AT;
  int low = 255, high = 0;
  for (std::size_t at = first; at + 4 < wfm.size(); at += 2) {  // the trailer byte and ";" end it
    const int code = std::stoi(wfm.substr(at, 2), nullptr, 16);
    low = std::min(low, code);
    high = std::max(high, code);
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.3f V to %.3f V", (low - 128) / 25.6, (high - 128) / 25.6);
  return text;
}

TEST(LinkReportE2e, AFetchShowsItsProgressOnATerminalAndEndsInASummaryOfTheCapture) {
  SimProcess sim({"--paced"});  // at the line's rate: about two seconds of reply
  TempDir dir;
  dir.write("utilset.txt", "PULLWAVE=COM1,9600\r\n");
  PtySession run(write_batch_file(dir, {built_program("pullwave"), "CH1", "t"},
                                  {{"UTILCOM1", sim.far_end()}, {"UTILSET", dir.file("utilset.txt")}}),
                 dir.path(), {});
  EXPECT_EQ(run.wait_exit(), 0);
  const std::string screen = run.screen();
  // A 1024-sample curve of a channel: 2076 characters.
  EXPECT_NE(screen.find("\rCOM1 " + sim.far_end() + " 9600 baud: "), std::string::npos) << screen;
  EXPECT_NE(screen.find(" of 2076 characters, "), std::string::npos) << screen;
  // The progress line gives way to the summary, on the line it stood on.
  const std::string wfm = dir.read("t.wfm");
  EXPECT_EQ(as_shown(screen),
            pull_heading() + "CH1: 1024 samples, 1V/div, 1ms/div, " + volts_range_of(wfm) + ", written to t.wfm\n");
  EXPECT_EQ(wfm.size(), 2076u);
}

TEST(LinkReportE2e, NoProgressWhenTheErrorStreamIsAFile) {
  SimProcess sim({"--paced"});  // long enough that a terminal would show it
  TempDir dir;
  dir.write("utilset.txt", "PULLWAVE=COM1,9600\r\n");
  PtySession run(
      write_batch_file(dir, {built_program("pullwave"), "CH1", "t"},
                       {{"UTILCOM1", sim.far_end()}, {"UTILSET", dir.file("utilset.txt")}}, "2>" + dir.file("err.txt")),
      dir.path(), {});
  EXPECT_EQ(run.wait_exit(), 0);
  EXPECT_EQ(run.screen(), pull_heading());
  EXPECT_EQ(dir.read("err.txt"), "");
  EXPECT_EQ(dir.read("t.wfm").size(), 2076u);
}

TEST(LinkReportE2e, ATraceOfOnePullHoldsTheQueryAndTheReply) {
  SimProcess sim;
  TransferSession session(sim, "PULLWAVE=COM1,9600\r\n");
  RunResult pull = session.run("pullwave", {"CH1", "t"}, {{"UTILTRACE", session.dir().file("trace.txt")}});
  ASSERT_EQ(pull.status, 0) << pull.err;
  EXPECT_EQ(pull.err, "");
  const std::string trace = session.dir().read("trace.txt");
  const std::string curve = session.dir().read("t.wfm");
  EXPECT_NE(trace.find(" start of run\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find(" COM1 port " + sim.far_end() + "\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find(" COM1 line 9600 8N1\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find(" COM1 > ;\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find(" COM1 < READY;\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find(" COM1 > CURV? CH1;\n"), std::string::npos) << trace;
  // The reply, 64 characters to a record.
  EXPECT_NE(trace.find(" COM1 < " + curve.substr(0, 64) + "\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find(" COM1 end, exit status 0\n"), std::string::npos) << trace;
}

// The simulator's line is a pseudo-terminal, whose data bits and parity
// are its own: the trace says once that they are not checked, and the run
// goes on.
TEST(LinkReportE2e, OnAPseudoTerminalTheTraceSaysTheFrameIsNotChecked) {
  SimProcess sim;
  TransferSession session(sim, "PULLWAVE=COM1,AUTO\r\n");
  RunResult pull = session.run("pullwave", {"CH1", "t"}, {{"UTILTRACE", session.dir().file("trace.txt")}});
  ASSERT_EQ(pull.status, 0) << pull.err;
  const std::string trace = session.dir().read("trace.txt");
  const std::string note = " COM1 pseudo-terminal: its data bits, parity and stop bits are not checked\n";
  const std::size_t at = trace.find(note);
  ASSERT_NE(at, std::string::npos) << trace;
  EXPECT_EQ(trace.find(note, at + 1), std::string::npos) << "once: " << trace;
  EXPECT_EQ(trace.find("the driver set"), std::string::npos) << trace;
  EXPECT_EQ(session.dir().read("t.wfm").size(), 2076u);
}

TEST(LinkReportE2e, ATraceFileThatCannotBeWrittenIsReportedOnce) {
  SimProcess sim;
  TransferSession session(sim, "PULLWAVE=COM1,9600\r\n");
  RunResult pull = session.run("pullwave", {"CH1", "t"}, {{"UTILTRACE", "/nonexistent/trace.txt"}});
  EXPECT_EQ(pull.status, 0);
  EXPECT_EQ(pull.err, "UTILTRACE: the trace file /nonexistent/trace.txt could not be written\n");
  EXPECT_EQ(session.dir().read("t.wfm").size(), 2076u);
}

// Waits until the progress line counts at least `least` characters of the
// reply: the line is first drawn as the query goes out, with none received.
bool wait_for_reply_chars(PtySession& run, std::size_t least) {
  constexpr std::string_view OF_PULL = " of 2076 characters, ";
  for (int drawn = 1; run.wait_for(OF_PULL, drawn); ++drawn) {
    const std::string screen = run.screen();
    const std::size_t at = screen.rfind(OF_PULL);
    std::size_t first = at;
    while (first > 0 && screen[first - 1] >= '0' && screen[first - 1] <= '9') --first;
    if (first < at && std::stoul(screen.substr(first, at - first)) >= least) return true;
  }
  return false;
}

TEST(LinkReportE2e, ASignalMidReplyErasesTheProgressAndWritesTheTraceSoFar) {
  SimProcess sim({"--paced"});
  TempDir dir;
  dir.write("utilset.txt", "PULLWAVE=COM1,9600\r\n");
  PtySession run(
      write_batch_file(
          dir, {built_program("pullwave"), "CH1", "t"},
          {{"UTILCOM1", sim.far_end()}, {"UTILSET", dir.file("utilset.txt")}, {"UTILTRACE", dir.file("trace.txt")}}),
      dir.path(), {});
  // "CURV CH1:" and a few samples have come.
  ASSERT_TRUE(wait_for_reply_chars(run, 16)) << run.screen();
  run.send_signal(SIGTERM);
  EXPECT_EQ(run.wait_exit(), 128 + SIGTERM);
  EXPECT_EQ(as_shown(run.screen()), pull_heading());
  EXPECT_FALSE(dir.exists("t.wfm"));
  const std::string trace = dir.read("trace.txt");
  const std::size_t query = trace.find(" COM1 > CURV? CH1;\n");
  ASSERT_NE(query, std::string::npos) << trace;
  EXPECT_NE(trace.find(" COM1 < CURV CH1:", query), std::string::npos) << "the reply so far: " << trace;
  EXPECT_EQ(trace.find("end, exit status"), std::string::npos) << "the run had no end of its own";
}

}  // namespace
