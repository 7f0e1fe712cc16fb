// The progress line of pullwave and pushwave on a terminal error stream:
// drawn at most every PROGRESS_PERIOD_MS while characters move, erased at
// the end, and nothing at all when the error stream is not a terminal.
#include <string>

#include "link/link.h"
#include "link/link_progress.h"
#include "tests/support/fake/fake.h"
#include "tests/support/fake/fake_serial.h"
#include "tests/support/fake/fake_trace_file.h"
#include "tests/support/screen_text.h"
#include "tests/support/scripted_instrument.h"
#include "tests/unit/transfer/transfer_fixture.h"
#include "transfer/pullwave/pullwave.h"
#include "transfer/pushwave/pushwave.h"

namespace {

using namespace scripted;

constexpr const char* LINE_HEAD = "\rCOM1 /dev/ttyUSB0 9600 baud: ";

class Progress : public TransferRun {
 protected:
  void SetUp() override {
    TransferRun::SetUp();
    fake::serial_set_port_info(COM1, plat::PortState::present, "/dev/ttyUSB0");
    fake::set_file("utilset.txt", "PULLWAVE=COM1,9600\r\nPUSHWAVE=COM1,9600\r\n");
  }
  static int draws() { return count_of(fake::err_text(), LINE_HEAD); }
};

TEST_F(Progress, APullShowsItsCharactersAgainstTheCurvesLength) {
  // 1024 samples from a reference memory: 2077 characters, 1 ms apart.
  answers(COM1, "CURV? REF1;", curve_message("REF1", 1024));
  fake::set_err_terminal(true);
  const uint64_t start_us = fake::now_us();
  EXPECT_EQ(run(PULLWAVE_TOOL, {"REF1", "x.wfm"}), 0);
  const std::string err = fake::err_text();
  EXPECT_NE(err.find(std::string(LINE_HEAD)), std::string::npos) << err;
  EXPECT_NE(err.find(" of 2077 characters, "), std::string::npos) << err;
  EXPECT_NE(err.find(" s left"), std::string::npos) << err;
  // At most one line per period of the run's (fake) time.
  const uint64_t run_ms = (fake::now_us() - start_us) / MS;
  EXPECT_GE(draws(), 2);
  EXPECT_LE(static_cast<uint64_t>(draws()), run_ms / PROGRESS_PERIOD_MS + 1);
  // Erased: the screen shows nothing of it, and the stream ends back at
  // the start of the line.
  EXPECT_EQ(as_shown(err), "");
  EXPECT_EQ(err.back(), '\r');
  EXPECT_EQ(fake::file("x.wfm"), curve_message("REF1", 1024));
}

TEST_F(Progress, APushShowsTheCommandGoingOut) {
  const std::string curve = curve_message("CH1", 512);
  fake::set_file("w.wfm", curve);
  fake::set_err_terminal(true);
  EXPECT_EQ(run(PUSHWAVE_TOOL, {"REF1", "w"}), 0);
  const std::size_t command_length = curve.size() + 1;  // REF1 is one letter longer than CH1
  const std::string err = fake::err_text();
  EXPECT_NE(err.find(" of " + std::to_string(command_length) + " characters, "), std::string::npos) << err;
  EXPECT_EQ(as_shown(err), "");
}

TEST_F(Progress, NothingWhenTheErrorStreamIsNoTerminal) {
  answers(COM1, "CURV? REF1;", curve_message("REF1", 1024));
  EXPECT_EQ(run(PULLWAVE_TOOL, {"REF1", "x.wfm"}), 0);
  EXPECT_EQ(fake::err_text(), "");
}

TEST_F(Progress, CostsNoWaitsAndNoPolls) {
  answers(COM1, "CURV? REF1;", curve_message("REF1", 1024));
  EXPECT_EQ(run(PULLWAVE_TOOL, {"REF1", "x.wfm"}), 0);
  const unsigned waits = fake::serial_wait_calls();
  const unsigned polls = fake::serial_status_calls();
  const uint64_t ended_us = fake::now_us();
  fake::reset();
  SetUp();
  answers(COM1, "CURV? REF1;", curve_message("REF1", 1024));
  fake::set_err_terminal(true);
  EXPECT_EQ(run(PULLWAVE_TOOL, {"REF1", "x.wfm"}), 0);
  EXPECT_GE(draws(), 1);
  EXPECT_EQ(fake::serial_wait_calls(), waits);
  EXPECT_EQ(fake::serial_status_calls(), polls);
  EXPECT_EQ(fake::now_us(), ended_us);
}

TEST_F(Progress, AShortExchangeShowsNothing) {
  answers(COM1, "CURV? CH1;", curve_message("CH1", 4));
  fake::set_err_terminal(true);
  EXPECT_EQ(run(PULLWAVE_TOOL, {"CH1", "x.wfm"}), 0);
  EXPECT_EQ(fake::err_text(), "");
}

TEST_F(Progress, ErasedBeforeTheMessageOfALostLine) {
  fake::SerialRule rule{"CURV? REF1;", curve_message("REF1", 1024).substr(0, 1000), ANSWER_DELAY_US, CHAR_GAP_US};
  rule.whole = true;
  rule.unplug = true;
  fake::serial_add_rule(COM1, rule);
  fake::set_err_terminal(true);
  run(PULLWAVE_TOOL, {"REF1", "x.wfm"});
  const std::string err = fake::err_text();
  EXPECT_GE(draws(), 1);
  EXPECT_EQ(as_shown(err), "Connection to instrument lost\n");
}

TEST_F(Progress, ALongDeviceNameGivesWayAndTheLineFitsTheScreen) {
  const std::string device = "/dev/serial/by-id/usb-Maker_Serial_Cable_0123456789ABCDEF-if00-port0";
  fake::serial_set_port_info(COM1, plat::PortState::present, device);
  answers(COM1, "CURV? REF1;", curve_message("REF1", 1024));
  fake::set_err_terminal(true);
  EXPECT_EQ(run(PULLWAVE_TOOL, {"REF1", "x.wfm"}), 0);
  const std::string err = fake::err_text();
  int lines = 0;
  for (std::size_t at = err.find('\r'); at != std::string::npos && at + 1 < err.size(); at = err.find('\r', at + 1)) {
    const std::size_t end = err.find('\r', at + 1);
    const std::string line = err.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    EXPECT_LE(line.size(), 79u) << line;
    if (line.find("characters") == std::string::npos) continue;
    ++lines;
    EXPECT_EQ(line.rfind("COM1 ...", 0), 0u) << line;
    EXPECT_NE(line.find("-if00-port0 9600 baud: "), std::string::npos) << line;
  }
  EXPECT_GE(lines, 2);
  EXPECT_EQ(as_shown(err), "");
}

TEST_F(Progress, ASignalThatEndsTheRunErasesTheLineShown) {
  fake::set_err_terminal(true);
  ReplyBuffer reply{};
  progress_port("COM1", "/dev/ttyUSB0", "9600");
  progress_begin(ProgressOf::reply, 11);
  fake::end_abruptly();
  EXPECT_EQ(fake::err_text(), "") << "nothing shown, nothing erased";
  fake::advance_us(2 * PROGRESS_PERIOD_MS * MS);
  progress_update(11, reply, 40);
  ASSERT_NE(fake::err_text(), "");
  fake::end_abruptly();
  const std::string err = fake::err_text();
  EXPECT_EQ(as_shown(err), "");
  EXPECT_EQ(err.back(), '\r');
  progress_end();
  const std::size_t ended = fake::err_text().size();
  fake::end_abruptly();
  EXPECT_EQ(fake::err_text().size(), ended) << "erased once the run ended";
}

}  // namespace
