// One port opened against the scripted instrument: DTR, settling, modem
// lines, the baud candidates, the drain and the READY test.
#include <gtest/gtest.h>

#include <vector>

#include "link/link.h"
#include "tests/support/fake/fake.h"
#include "tests/support/fake/fake_serial.h"
#include "tests/support/scripted_instrument.h"

namespace {

using namespace scripted;

constexpr int PORT = 1;

std::vector<uint8_t> init_bytes(int port) {
  std::vector<uint8_t> bytes;
  for (const auto& i : fake::serial_inits(port)) bytes.push_back(i.init_byte);
  return bytes;
}

class Open : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset(); }
  int16_t open(int baud_choice, uint16_t options = 0) { return link_open(PORT, options, baud_choice); }
};

TEST_F(Open, InstrumentAt9600AnswersTheFirstCandidate) {
  answers_ready(PORT, INIT_9600);
  EXPECT_EQ(open(CHOICE_AUTO), LINK_READY);

  // DTR dropped and raised again; RTS is left as it is.
  const auto& lines = fake::serial_control_events(PORT);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].line, fake::ControlLine::dtr);
  EXPECT_FALSE(lines[0].on);
  EXPECT_EQ(lines[0].at_us, 0u);
  EXPECT_EQ(lines[1].line, fake::ControlLine::dtr);
  EXPECT_TRUE(lines[1].on);
  EXPECT_EQ(lines[1].at_us, DTR_DROP_MS * MS);

  const auto& inits = fake::serial_inits(PORT);
  ASSERT_EQ(init_bytes(PORT), (std::vector<uint8_t>{INIT_FIRST, INIT_9600}));
  EXPECT_EQ(inits[0].at_us, DTR_DROP_MS * MS);
  EXPECT_EQ(inits[1].at_us, (DTR_DROP_MS + SETTLE_MS) * MS);

  // Wake-up, then the READY query; the answer to the wake-up (none here)
  // needs no drain.
  EXPECT_EQ(fake::serial_sent_text(PORT), "\x11;;");
  EXPECT_EQ(fake::delays()[0], DTR_DROP_MS);
  EXPECT_EQ(fake::delays()[1], SETTLE_MS);
}

TEST_F(Open, OptionMKeepsDtrUp) {
  answers_ready(PORT, INIT_9600);
  EXPECT_EQ(open(CHOICE_AUTO, OPT_KEEP_DTR), LINK_READY);
  const auto& lines = fake::serial_control_events(PORT);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].line, fake::ControlLine::dtr);
  EXPECT_TRUE(lines[0].on);
  EXPECT_EQ(fake::serial_inits(PORT)[0].at_us, 0u);
  EXPECT_EQ(fake::delays()[0], SETTLE_MS);
}

TEST_F(Open, AutoTriesTheRatesFromFastestAndStopsAtReady) {
  answers_ready(PORT, INIT_1200);
  EXPECT_EQ(open(CHOICE_AUTO), LINK_READY);
  EXPECT_EQ(init_bytes(PORT), (std::vector<uint8_t>{INIT_FIRST, INIT_9600, INIT_2400, INIT_1200}));
}

TEST_F(Open, FixedRateTriesThatRateAlone) {
  answers_ready(PORT, INIT_1200);
  EXPECT_EQ(open(2), LINK_EMPTY);  // 2400
  EXPECT_EQ(init_bytes(PORT), (std::vector<uint8_t>{INIT_FIRST, INIT_2400}));
}

TEST_F(Open, NoAnswerAtAnyRateEndsAt300WithAnEmptyReply) {
  EXPECT_EQ(open(CHOICE_AUTO), LINK_EMPTY);
  EXPECT_EQ(init_bytes(PORT), (std::vector<uint8_t>{INIT_FIRST, INIT_9600, INIT_2400, INIT_1200, INIT_300}));
  EXPECT_EQ(fake::serial_sent_text(PORT), "\x11;;\x11;;\x11;;\x11;;");
}

TEST_F(Open, WithoutDsrAndCtsAfterSettlingNothingIsSent) {
  fake::serial_set_modem(PORT, plat::SERIAL_DSR);
  answers_ready(PORT, -1);
  EXPECT_EQ(open(CHOICE_AUTO), LINK_NO_HANDSHAKE);
  EXPECT_EQ(init_bytes(PORT), (std::vector<uint8_t>{INIT_FIRST}));
  EXPECT_EQ(fake::serial_sent_text(PORT), "");
}

TEST_F(Open, ModemLinesAreJudgedAfterTheSettlingTime) {
  fake::serial_set_modem(PORT, 0);
  fake::serial_modem_at(PORT, 200 * MS, plat::SERIAL_DSR | plat::SERIAL_CTS);
  answers_ready(PORT, -1);
  EXPECT_EQ(open(3), LINK_READY);
}

struct StatusCase {
  const char* name;
  const char* answer;
  int16_t status;
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class OpenStatus : public Open, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(OpenStatus, LastReplyDecides) {
  answers_ready(PORT, -1, GetParam().answer);
  EXPECT_EQ(open(3), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Replies, OpenStatus,
                         ::testing::Values(StatusCase{"ready", "READY;", LINK_READY},
                                           StatusCase{"ready_inside", "XX READY NOW;", LINK_READY},
                                           StatusCase{"ready_and_invalid", "READY~;", LINK_INVALID},
                                           StatusCase{"invalid_only", "ready;", LINK_INVALID},
                                           StatusCase{"other_text", "BUSY;", LINK_NOT_READY},
                                           StatusCase{"cr_lf_only", "\r\n", LINK_EMPTY}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Open, WhateverAnswersTheWakeUpIsDrainedFirst) {
  answers(PORT, "\x11;", "ID Q57;");
  // Said after the wake-up's answer, in parts: the drain listens until quiet.
  fake::SerialRule more{"\x11;", "MORE;REST;", 10 * MS, CHAR_GAP_US};
  fake::serial_add_rule(PORT, more);
  answers_ready(PORT, INIT_9600);
  EXPECT_EQ(open(CHOICE_AUTO), LINK_READY);
  EXPECT_EQ(fake::serial_sent_text(PORT), "\x11;;");
  EXPECT_EQ(fake::serial_untaken(PORT), 0u);
  // Wake-up reply, two drains with text, one quiet drain, then the query.
  const auto& sent = fake::serial_sent(PORT);
  EXPECT_GT(sent.back().at_us - sent[1].at_us, (IDLE_LIMIT - 1) * plat::IDLE_PASS_US);
}

// The lines a CP210x adapter's driver sets for the link's rates: it
// raises 110 baud to 300, and its second interface (CP2105 SCI) raises
// everything below 2400 baud to 2400.
constexpr plat::LineSettings AT_300{300, 8, 'N', 1};
constexpr plat::LineSettings AT_2400{2400, 8, 'N', 1};

TEST_F(Open, AFirstInitialisationTheDriverRaisesIsNoFault) {
  fake::serial_driver_sets(PORT, INIT_FIRST, AT_300);
  answers_ready(PORT, INIT_9600);
  EXPECT_EQ(open(CHOICE_AUTO), LINK_READY);
  EXPECT_EQ(init_bytes(PORT), (std::vector<uint8_t>{INIT_FIRST, INIT_9600}));
  EXPECT_FALSE(plat::serial_port_info(PORT).line_refused);
}

TEST_F(Open, ACandidateTheDriverWillNotSetEndsTheSearchWithNothingSent) {
  fake::serial_driver_sets(PORT, INIT_FIRST, AT_2400);
  fake::serial_driver_sets(PORT, INIT_1200, AT_2400);
  answers_ready(PORT, -1);
  EXPECT_EQ(open(1), LINK_LINE_REFUSED);  // 1200
  EXPECT_EQ(init_bytes(PORT), (std::vector<uint8_t>{INIT_FIRST, INIT_1200}));
  EXPECT_EQ(fake::serial_sent_text(PORT), "");
  const plat::PortInfo info = plat::serial_port_info(PORT);
  EXPECT_TRUE(info.line_refused);
  EXPECT_EQ(info.asked, plat::init_line_settings(INIT_1200));
  EXPECT_EQ(info.given, AT_2400);
}

TEST_F(Open, TheSearchOverRatesStopsAtTheFirstTheDriverWillNotSet) {
  fake::serial_driver_sets(PORT, INIT_1200, AT_2400);
  EXPECT_EQ(open(CHOICE_AUTO), LINK_LINE_REFUSED);
  EXPECT_EQ(init_bytes(PORT), (std::vector<uint8_t>{INIT_FIRST, INIT_9600, INIT_2400, INIT_1200}));
  EXPECT_EQ(fake::serial_sent_text(PORT), "\x11;;\x11;;") << "9600 and 2400 baud tried, 1200 not";
}

// A pseudo-terminal's size and parity are its own: its rate alone counts.
TEST_F(Open, OnAPseudoTerminalTheRateAloneCounts) {
  fake::serial_set_no_wire(PORT);
  fake::serial_driver_sets(PORT, INIT_9600, {9600, 8, 'S', 2});
  answers_ready(PORT, INIT_9600);
  EXPECT_EQ(open(3), LINK_READY);
  fake::serial_driver_sets(PORT, INIT_2400, {1200, 8, 'N', 1});
  EXPECT_EQ(open(2), LINK_LINE_REFUSED);
}

TEST_F(Open, APortWhoseDeviceWouldNotOpenCostsNoSettlingTime) {
  for (plat::PortState state : {plat::PortState::failed, plat::PortState::busy, plat::PortState::permission_denied}) {
    fake::reset();
    fake::serial_set_port_info(PORT, state, "/dev/ttyUSB1", "Input/output error");
    fake::serial_set_modem(PORT, 0);  // as a port that is not open reads
    EXPECT_EQ(open(CHOICE_AUTO), LINK_NO_HANDSHAKE);
    EXPECT_EQ(fake::delays(), std::vector<unsigned>{DTR_DROP_MS});
  }
}

TEST_F(Open, ReadyWithInvalidCharactersStillStopsTheSearch) {
  answers_ready(PORT, INIT_9600, "READYx;");
  EXPECT_EQ(open(CHOICE_AUTO), LINK_INVALID);
  EXPECT_EQ(init_bytes(PORT), (std::vector<uint8_t>{INIT_FIRST, INIT_9600}));
}

}  // namespace
