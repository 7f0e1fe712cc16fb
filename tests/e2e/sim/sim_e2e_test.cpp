// The built q57sim, spoken to byte by byte over its pseudo-terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "tests/e2e/sim/raw_line.h"
#include "tests/support/curve_check.h"
#include "tests/support/run_program.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"

namespace {

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

ParsedCurve parsed(const std::string& reply) {
  ParsedCurve curve;
  std::string why;
  EXPECT_TRUE(parse_curve_message(reply, curve, why)) << why << " in " << reply.substr(0, 80);
  return curve;
}

TEST(SimLine, AnswersTheHandshakeWithReady) {
  SimProcess sim;
  RawLine line(sim.far_end());
  line.send("\x11;");
  EXPECT_NE(line.read_reply().find("READY"), std::string::npos);
  line.send(";");
  EXPECT_EQ(line.read_reply(), "READY;");
}

TEST(SimLine, AnswersChannelQueriesWithCurveMessages) {
  SimProcess sim;
  RawLine line(sim.far_end());
  line.send("CURV? CH1;");
  std::string reply = line.read_reply();
  ParsedCurve ch1 = parsed(reply);
  EXPECT_EQ(ch1.preamble, "CURV CH1");
  EXPECT_EQ(ch1.count, 1024);
  EXPECT_EQ(ch1.rest, ";");
  EXPECT_EQ(reply.size(), 2076u) << "the longest channel reply the suite reads";
  line.send("CURV? CH2;");
  ParsedCurve ch2 = parsed(line.read_reply());
  EXPECT_EQ(ch2.preamble, "CURV CH2");
  EXPECT_NE(ch1.samples, ch2.samples);
}

TEST(SimLine, StoresIntoAReferenceMemoryAndLogsTheExactBytes) {
  SimProcess sim({"--samples", "8"});
  RawLine line(sim.far_end());
  line.send("CURV? REF2;");
  EXPECT_EQ(line.read_reply().substr(0, 3), "STA") << "an empty memory is an error";
  line.send("CURV? CH1;");
  std::string data = line.read_reply().substr(9);  // after "CURV CH1:"
  data.pop_back();                                 // the ";"
  std::string store = "CURV REF2:" + data + ";";
  line.send(store);
  line.send("CURV? REF2;");
  EXPECT_EQ(line.read_reply(), "CURV REF2:" + data + ";");
  ASSERT_TRUE(sim.wait_received("CURV? REF2;CURV? CH1;" + store + "CURV? REF2;"));
  EXPECT_EQ(sim.received(), "CURV? REF2;CURV? CH1;" + store + "CURV? REF2;");
}

TEST(SimLine, AnswersWithGarbageAtAnyOtherSpeed) {
  SimProcess sim({"--baud", "2400"});
  RawLine line(sim.far_end(), B9600);
  for (speed_t wrong : {B9600, B4800, B1200, B300}) {
    line.set_speed(wrong);
    line.send(";");
    std::string garbage = line.read_count(6);  // as long as "READY;"
    int invalid = 0;
    EXPECT_EQ(garbage.size(), 6u);
    EXPECT_EQ(link_filter(garbage, invalid), "");
    EXPECT_EQ(invalid, 6);
  }
  line.set_speed(B2400);
  line.send(";");
  EXPECT_EQ(line.read_reply(), "READY;");
}

TEST(SimLine, StoresNothingThatArrivedAtTheWrongSpeed) {
  SimProcess sim;
  RawLine line(sim.far_end(), B2400);
  line.send("CURV REF1:0102030405000000;");
  line.read_count(8);  // its garbled answer
  line.set_speed(B9600);
  line.send("CURV? REF1;");
  EXPECT_EQ(line.read_reply().substr(0, 3), "STA");
}

TEST(SimLine, PreloadsMemoriesFromWaveformFiles) {
  TempDir dir;
  dir.write("trace.wfm", "CURV CH1:01010D480200000480817FA000;");
  SimProcess sim({"--ref3", dir.file("trace.wfm")});
  RawLine line(sim.far_end());
  line.send("CURV? REF3;");
  EXPECT_EQ(line.read_reply(), "CURV REF3:01010D480200000480817FA000;");
}

TEST(SimLine, ServesOneProgramAfterAnotherAndDropsWhatNobodyRead) {
  SimProcess sim({"--verbose"});
  for (int run = 1; run <= 3; ++run) {
    RawLine line(sim.far_end());
    line.send(";");
    EXPECT_EQ(line.read_reply(), "READY;") << "run " << run;
    line.send("CURV? CH1;");  // closed before the answer is read
    ASSERT_TRUE(sim.wait_received("CURV? CH1;", SIM_WAIT_MS, run));
    line.close_line();
    ASSERT_TRUE(sim.wait_error_output("far end closed", SIM_WAIT_MS, run));
    EXPECT_EQ(count_of(sim.error_output(), "far end closed"), run);
  }
  RawLine line(sim.far_end());
  EXPECT_FALSE(line.byte_waiting()) << "no leftovers of the last program";
  line.send(";");
  EXPECT_EQ(line.read_reply(), "READY;");
}

long cpu_ticks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  long ticks = 0;
  for (int i = 1; i <= 15 && stat >> field; ++i)
    if (i == 14 || i == 15) ticks += std::stol(field);
  return ticks;
}

TEST(SimLine, DoesNotSpinWhileTheLineIsClosed) {
  SimProcess sim({"--verbose"});
  {
    RawLine line(sim.far_end());
    line.send(";");
    EXPECT_EQ(line.read_reply(), "READY;");
  }
  ASSERT_TRUE(sim.wait_error_output("far end closed"));
  long before = cpu_ticks(sim.pid());
  std::this_thread::sleep_for(std::chrono::seconds(1));
  long used = cpu_ticks(sim.pid()) - before;
  EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 4) << "a spinning loop would use the whole second";
}

TEST(SimLine, XoffAfterSomeCharactersThenXon) {
  SimProcess sim({"--xoff-after", "5", "--xoff-ms", "50", "--samples", "4"});
  RawLine line(sim.far_end());
  line.send("CURV? CH1;");
  std::string reply = line.read_reply();
  ASSERT_FALSE(reply.empty());
  EXPECT_EQ(reply[0], '\x13');
  EXPECT_EQ(parsed(reply.substr(1)).count, 4);
  EXPECT_EQ(line.read_count(1), "\x11");
  line.send(";");
  EXPECT_EQ(line.read_reply(), "READY;") << "a short command is not held up";
}

TEST(SimLine, SilentToQueriesWhenAskedTo) {
  SimProcess sim({"--silent-query"});
  RawLine line(sim.far_end());
  line.send("CURV? CH1;");
  line.send(";");
  EXPECT_EQ(line.read_reply(), "READY;") << "nothing came for the query";
}

TEST(SimLine, CutAfterBreaksOffAnswersAndStaysOnTheLine) {
  SimProcess sim({"--cut-after", "20"});
  RawLine line(sim.far_end());
  line.send("CURV? CH1;");
  const std::string cut = line.read_count(20);
  EXPECT_EQ(cut.substr(0, 9), "CURV CH1:");
  EXPECT_EQ(cut.size(), 20u);
  EXPECT_EQ(cut.find(';'), std::string::npos);
  line.send(";");
  EXPECT_EQ(line.read_reply(), "READY;") << "nothing more of the answer came, and the instrument is still there";
}

TEST(SimLine, VanishAfterBreaksOffTheAnswerAndLeavesTheLine) {
  SimProcess sim({"--vanish-after", "20", "--verbose"});
  RawLine line(sim.far_end());
  line.send(";");
  EXPECT_EQ(line.read_reply(), "READY;") << "the handshake is answered whole";
  line.send("CURV? CH1;");
  const std::string cut = line.read_count(20);
  EXPECT_EQ(cut.substr(0, 9), "CURV CH1:");
  EXPECT_EQ(cut.size(), 20u) << "every character before the break reaches the far end";
  EXPECT_TRUE(line.wait_hung_up());
  EXPECT_TRUE(sim.wait_error_output("left the line"));
  EXPECT_EQ(sim.stop(), 0);
}

TEST(SimLine, VanishReceivingLeavesTheLineInTheMiddleOfACommand) {
  SimProcess sim({"--vanish-receiving", "12"});
  RawLine line(sim.far_end());
  line.send(";");
  EXPECT_EQ(line.read_reply(), "READY;");
  line.send("CURV REF1:0102030405000000;");
  EXPECT_TRUE(line.wait_hung_up());
  EXPECT_EQ(sim.received(), ";CURV REF1:01") << "nothing after the twelfth character reached it";
}

TEST(SimLine, ErrorReplyAndFaultyBytesWhenAskedTo) {
  SimProcess sim({"--error-reply", "--crlf", "--nul", "--lowercase"});
  RawLine line(sim.far_end());
  line.send(";");
  EXPECT_EQ(line.read_reply(), std::string("READY\r\n\0;", 9));
  line.send("CURV? CH2;");
  int invalid = 0;
  std::string kept = link_filter(line.read_reply(), invalid);
  EXPECT_EQ(kept.substr(0, 3), "STA");
  EXPECT_GT(invalid, 0);
}

TEST(SimLine, PacedRepliesAreWhole) {
  SimProcess sim({"--paced", "--baud", "9600", "--samples", "64"});
  RawLine line(sim.far_end());
  line.send("CURV? CH1;");
  EXPECT_EQ(parsed(line.read_reply()).count, 64);
}

TEST(SimProgram, MakesAndRemovesItsLinkAndEndsCleanly) {
  TempDir dir;
  std::string link = dir.file("COM1");
  SimProcess sim({"--link", link});
  std::vector<char> target(256);
  ssize_t n = readlink(link.c_str(), target.data(), target.size() - 1);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(target.data(), static_cast<std::size_t>(n)), sim.far_end());
  {
    RawLine line(link);
    line.send(";");
    EXPECT_EQ(line.read_reply(), "READY;");
  }
  EXPECT_EQ(sim.stop(), 0);
  EXPECT_FALSE(dir.exists("COM1"));
}

TEST(SimProgram, ReplacesAStaleLinkButNoOtherFile) {
  TempDir dir;
  ASSERT_EQ(symlink("/dev/pts/nonexistent", dir.file("COM1").c_str()), 0);
  {
    SimProcess sim({"--link", dir.file("COM1")});
    RawLine line(dir.file("COM1"));
    line.send(";");
    EXPECT_EQ(line.read_reply(), "READY;");
  }
  dir.write("plain", "keep me");
  RunResult refused = run_program({sim_program_path(), "--link", dir.file("plain")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(dir.read("plain"), "keep me");
}

TEST(SimProgram, HelpAndBadOptions) {
  RunResult help = run_program({sim_program_path(), "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: q57sim", 0), 0u);
  RunResult bad = run_program({sim_program_path(), "--baud", "4800"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("4800"), std::string::npos);
  RunResult missing = run_program({sim_program_path(), "--ref1", "/nonexistent/x.wfm"});
  EXPECT_EQ(missing.status, 2);
}

}  // namespace
