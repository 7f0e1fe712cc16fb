// The trace of the line that UTILTRACE asks for: what the link did and
// every character both ways, appended to the file.
#include <gtest/gtest.h>

#include <string>

#include "link/link.h"
#include "link/link_report.h"
#include "link/link_trace.h"
#include "platform/terminal.h"
#include "tests/support/fake/fake.h"
#include "tests/support/fake/fake_serial.h"
#include "tests/support/fake/fake_trace_file.h"
#include "tests/support/scripted_instrument.h"

namespace {

using namespace scripted;

constexpr LinkReports REPORTS{"warning\n", PortReport::message_exit_1, 0, {"port ", " absent\n"}, {"baud ", "?"}};
constexpr const char* TRACE = "trace.txt";

class Trace : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
    link_report_reset();
    fake::set_present_ports({true, false, false, false});
    fake::serial_set_port_info(0, plat::PortState::present, "/dev/ttyUSB0");
    fake::set_file("utilset.txt", "PULLWAVE=COM1,9600\r\n");
    answers_ready(0, INIT_9600);
  }
  void TearDown() override {
    link_report_reset();
    fake::reset();
  }

  // One query against the scripted instrument, then the end of the run.
  void run_query(const std::string& reply) {
    answers(0, "Q;", reply);
    ReplyBuffer buffer;
    const int port = link_connect("PULLWAVE=", 0, REPORTS);
    link_exchange("Q;", buffer, port);
    link_run_end(0);
  }

  static std::string trace() { return fake::file(TRACE).value_or(""); }

  // The records without their times.
  static std::string events() {
    std::string out, text = trace();
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      std::string line = text.substr(at, end - at);
      std::size_t start = line.find_first_not_of(' ');
      std::size_t after_time = line.find(' ', start);
      out += line.substr(after_time + 1) + "\n";
      at = end + 1;
    }
    return out;
  }
};

TEST_F(Trace, NothingWithoutUtiltrace) {
  run_query("A;");
  EXPECT_FALSE(fake::file_exists(TRACE));
  EXPECT_EQ(fake::append_calls(), 0u);
}

TEST_F(Trace, RecordsTheLinkAndEveryCharacterBothWays) {
  fake::set_env("UTILTRACE", TRACE);
  run_query("OK\r\n<x>\x13\x11;");
  EXPECT_EQ(events(),
            "- start of run\n"
            "COM1 port /dev/ttyUSB0\n"
            "COM1 DTR off\n"
            "COM1 DTR on\n"
            "COM1 line 110 8N1\n"
            "COM1 line 9600 8N1\n"
            // The wake-up gets no answer: its exchange ends by the idle count,
            // and with its reply empty there is nothing to drain.
            "COM1 > <XON>;\n"
            "COM1 idle end after 5000 quiet passes\n"
            "COM1 exchange result 0\n"
            "COM1 > ;\n"
            "COM1 < READY;\n"
            "COM1 exchange result 0\n"
            "COM1 open result 0 (READY)\n"
            "COM1 connected\n"
            "COM1 > Q;\n"
            "COM1 < OK<0D><0A><3C>x><XOFF><XON>;\n"
            "COM1 exchange result 2 (invalid characters)\n"
            "COM1 end, exit status 0\n");
}

// On a pseudo-terminal the trace says once that the frame is not checked.
TEST_F(Trace, APseudoTerminalsFrameIsNotCheckedAndTheTraceSaysSoOnce) {
  fake::set_env("UTILTRACE", TRACE);
  fake::serial_set_no_wire(0);
  run_query("OK;");
  const std::string text = events();
  const std::string note = "COM1 pseudo-terminal: its data bits, parity and stop bits are not checked\n";
  const std::size_t at = text.find(note);
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.find(note, at + 1), std::string::npos) << text;
  EXPECT_EQ(text.find("COM1 line 110 8N1\n" + note), text.find("COM1 line 110 8N1\n")) << "after the first line";
}

TEST_F(Trace, ALineTheDriverChangedIsRecorded) {
  fake::set_env("UTILTRACE", TRACE);
  fake::serial_driver_sets(0, INIT_FIRST, {300, 8, 'N', 1});
  run_query("OK;");
  EXPECT_NE(events().find("COM1 line 110 8N1\nCOM1 the driver set line 300 8N1\nCOM1 line 9600 8N1\n"),
            std::string::npos)
      << events();
}

TEST_F(Trace, NamesTheDeviceWholeHoweverLong) {
  // The longest the system opens, longer than any other record.
  const std::string by_id = "/dev/serial/by-id/";
  const std::string device = by_id + std::string(plat::DEVICE_PATH_MAX - by_id.size(), 'd');
  fake::serial_set_port_info(0, plat::PortState::present, device);
  fake::set_env("UTILTRACE", TRACE);
  run_query("A;");
  EXPECT_NE(events().find("COM1 port " + device + "\n"), std::string::npos) << trace();
}

TEST_F(Trace, APortPassedOverBySearchIsRecordedWithWhatItIs) {
  fake::set_present_ports({true, true, false, false});
  fake::serial_set_search_passes_over(0, "a Bluetooth serial port (\\Device\\BthModem0)");
  answers_ready(1, INIT_9600);
  fake::set_file("utilset.txt", "PULLWAVE=AUTO,9600\r\n");
  fake::set_env("UTILTRACE", TRACE);
  run_query("A;");
  const std::string text = events();
  EXPECT_EQ(text.substr(0, text.find("COM2 ")),
            "- start of run\n"
            "COM1 port /dev/ttyUSB0\n"
            "COM1 passed over by the AUTO search: a Bluetooth serial port (\\Device\\BthModem0)\n")
      << trace();
  EXPECT_NE(text.find("COM2 connected\n"), std::string::npos) << trace();
}

TEST_F(Trace, TimesAreMillisecondsFromTheStart) {
  fake::set_env("UTILTRACE", TRACE);
  fake::advance_us(5 * SEC);  // the run starts later than the clock's zero
  run_query("A;");
  const std::string text = trace();
  EXPECT_EQ(text.substr(0, 8), "      0 ");
  // The DTR drop of 1 ms and the 250 ms settling lie between these.
  EXPECT_NE(text.find("      1 COM1 line 110 8N1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    251 COM1 line 9600 8N1\n"), std::string::npos) << text;
}

TEST_F(Trace, AppendsToWhatTheFileHeld) {
  fake::set_env("UTILTRACE", TRACE);
  fake::set_file(TRACE, "earlier run\n");
  run_query("A;");
  EXPECT_EQ(trace().substr(0, 12), "earlier run\n");
  EXPECT_NE(trace().find("start of run"), std::string::npos);
}

TEST_F(Trace, IsWrittenAtTheEndOfEachExchangeAndNotPerCharacter) {
  fake::set_env("UTILTRACE", TRACE);
  run_query(std::string(1000, 'A') + ";");
  // The wake-up and the READY query of the handshake, the query, and the
  // end of the run.
  EXPECT_EQ(fake::append_calls(), 4u);
  EXPECT_NE(trace().find("< " + std::string(64, 'A') + "\n"), std::string::npos);
}

TEST_F(Trace, AFileThatCannotBeWrittenIsReportedOnceAtTheEnd) {
  fake::set_env("UTILTRACE", TRACE);
  fake::refuse_append(TRACE);
  run_query("A;");
  EXPECT_EQ(fake::append_calls(), 1u) << "given up after the first failure";
  EXPECT_EQ(fake::err_text(), "UTILTRACE: the trace file trace.txt could not be written\n");
}

TEST_F(Trace, EscIsRecordedAndTheTraceWritten) {
  fake::set_env("UTILTRACE", TRACE);
  ReplyBuffer buffer;
  const int port = link_connect("PULLWAVE=", 0, REPORTS);
  fake::push_key_at(fake::now_us() + 10 * MS, plat::KEY_ESC);
  EXPECT_THROW(link_exchange("", buffer, port), plat::ProcessEnd);
  const std::string text = trace();
  EXPECT_NE(text.find("COM1 ESC\n"), std::string::npos) << text;
}

TEST_F(Trace, ASignalThatEndsTheRunWritesWhatIsNotYetWrittenAndOnlyThat) {
  fake::set_env("UTILTRACE", TRACE);
  link_connect("PULLWAVE=", 0, REPORTS);
  const std::string after_handshake = trace();
  ASSERT_NE(after_handshake.find("COM1 < READY;\n"), std::string::npos) << after_handshake;
  ASSERT_EQ(after_handshake.find("COM1 connected\n"), std::string::npos) << "not yet written";
  trace_sent('Q');
  fake::end_abruptly();
  const std::string after_signal = trace();
  EXPECT_EQ(after_signal.substr(0, after_handshake.size()), after_handshake);
  const std::string added = after_signal.substr(after_handshake.size());
  EXPECT_NE(added.find(" COM1 connected\n"), std::string::npos) << added;
  EXPECT_EQ(added.substr(added.size() - 9), " COM1 > Q") << added;
}

TEST_F(Trace, ASignalRightAfterAnExchangeWritesNothingMore) {
  fake::set_env("UTILTRACE", TRACE);
  run_query("A;");
  const std::string written = trace();
  fake::end_abruptly();
  EXPECT_EQ(trace(), written);
}

}  // namespace
