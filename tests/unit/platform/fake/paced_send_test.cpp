// A send keeps to the line: with the fake transmitter sending at the
// initialised rate, each character leaves in its own line time, flow
// control holds the sender at once, and silence is counted from the moment
// the last character has left.
#include <gtest/gtest.h>

#include <string>

#include "link/link.h"
#include "platform/serial.h"
#include "platform/terminal.h"
#include "tests/support/fake/fake.h"
#include "tests/support/fake/fake_serial.h"

namespace {

constexpr int PORT = 0;
constexpr uint64_t MS = 1000;
constexpr uint64_t SEC = 1000 * MS;
constexpr uint8_t AT_300_8N1 = 0x40 | plat::INIT_EIGHT_BITS;                              // 10 bits
constexpr uint8_t AT_300_8E1 = 0x40 | plat::INIT_EIGHT_BITS | plat::INIT_PARITY_EVEN;     // 11 bits
constexpr uint8_t AT_9600_8N2 = 0xE0 | plat::INIT_EIGHT_BITS | plat::INIT_TWO_STOP_BITS;  // 11 bits
constexpr uint64_t CHAR_AT_300 = 33334;  // 10 bits at 300 baud, rounded up to the microsecond
constexpr uint64_t QUIET_END = (IDLE_LIMIT - 1) * plat::IDLE_PASS_US;

class PacedSend : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
    fake::serial_pace_transmitter(PORT, true);
  }
  ReplyBuffer reply;
};

TEST_F(PacedSend, CharacterTimeFollowsRateAndFrame) {
  plat::serial_init(PORT, AT_300_8N1);
  EXPECT_EQ(fake::serial_char_time_us(PORT), CHAR_AT_300);
  plat::serial_init(PORT, AT_300_8E1);
  EXPECT_EQ(fake::serial_char_time_us(PORT), 36667u);  // 11 bits
  plat::serial_init(PORT, AT_9600_8N2);
  EXPECT_EQ(fake::serial_char_time_us(PORT), 1146u);  // 11 bits at 9600
  fake::serial_pace_transmitter(PORT, false);
  EXPECT_EQ(fake::serial_char_time_us(PORT), 0u);
}

TEST_F(PacedSend, SendReturnsOnceItsCharacterHasLeft) {
  plat::serial_init(PORT, AT_300_8N1);
  uint16_t status = plat::serial_send(PORT, 'A');
  EXPECT_EQ(fake::now_us(), CHAR_AT_300);
  EXPECT_EQ(status & fake::SERIAL_LINE_IDLE, fake::SERIAL_LINE_IDLE);
  plat::serial_send(PORT, 'B');
  EXPECT_EQ(fake::now_us(), 2 * CHAR_AT_300);
  ASSERT_EQ(fake::serial_sent(PORT).size(), 2u);
  EXPECT_EQ(fake::serial_sent(PORT)[1].at_us, CHAR_AT_300);
}

TEST_F(PacedSend, AWaitingKeyEndsTheSendWaitAndTheNextCharacterFollowsTheLine) {
  plat::serial_init(PORT, AT_300_8N1);
  fake::push_key_at(10 * MS, 'x');
  uint16_t status = plat::serial_send(PORT, 'A');
  EXPECT_EQ(fake::now_us(), 10 * MS) << "back as soon as the key is waiting";
  EXPECT_EQ(status & fake::SERIAL_LINE_IDLE, 0) << "the transmitter is still busy";
  EXPECT_EQ(plat::read_key(), 'x');
  plat::serial_send(PORT, 'B');
  EXPECT_EQ(fake::serial_sent(PORT)[1].at_us, CHAR_AT_300) << "B goes out when A has gone";
  EXPECT_EQ(fake::now_us(), 2 * CHAR_AT_300);
}

TEST_F(PacedSend, StoreAt300BaudTakesItsLineTime) {
  const std::string command = "CURV REF1," + std::string(200, '5') + ";";
  plat::serial_init(PORT, AT_300_8N1);
  link_exchange(command.c_str(), reply, PORT);
  const auto& sent = fake::serial_sent(PORT);
  ASSERT_EQ(fake::serial_sent_text(PORT), command);
  for (std::size_t i = 1; i < sent.size(); ++i) EXPECT_GE(sent[i].at_us - sent[i - 1].at_us, CHAR_AT_300) << i;
  EXPECT_GE(fake::now_us(), command.size() * CHAR_AT_300 + QUIET_END);
}

TEST_F(PacedSend, AfterAnXoffAtMostOneMoreCharacterLeaves) {
  const std::string command = "CURV REF1," + std::string(300, '7') + ";";
  const uint64_t xoff_at = 100 * CHAR_AT_300 + 5 * MS;  // while the 101st character goes out
  const uint64_t xon_at = xoff_at + 3 * SEC;
  fake::serial_arrive(PORT, xoff_at, std::string(1, static_cast<char>(plat::XOFF)));
  fake::serial_arrive(PORT, xon_at, std::string(1, static_cast<char>(plat::XON)));
  plat::serial_init(PORT, AT_300_8N1);
  link_exchange(command.c_str(), reply, PORT);
  unsigned during_hold = 0;
  for (const auto& s : fake::serial_sent(PORT))
    if (s.at_us > xoff_at && s.at_us < xon_at) ++during_hold;
  EXPECT_LE(during_hold, 1u);
  EXPECT_EQ(fake::serial_sent_text(PORT), command) << "and the rest after the XON";
}

TEST_F(PacedSend, IdleCountStartsWhenTheLastCharacterHasLeft) {
  const std::string command = "CURV? CH1;";
  plat::serial_init(PORT, AT_300_8N1);
  EXPECT_EQ(link_exchange(command.c_str(), reply, PORT), EXCHANGE_CLEAN);
  const uint64_t last_gone = fake::serial_sent(PORT).back().at_us + CHAR_AT_300;
  EXPECT_GE(fake::now_us(), last_gone + QUIET_END);
}

// One character every SEND_PACE_MS or every character time, whichever is
// longer, each from the start of the one before: the pause runs while the
// character before is on the line. XOFF still holds the sending within
// one more character.
struct PaceCase {
  const char* name;
  uint8_t init_byte;
  uint64_t period_us;
};
void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.name; }

class PacedRate : public PacedSend, public ::testing::WithParamInterface<PaceCase> {
 protected:
  void SetUp() override {
    PacedSend::SetUp();
    link_set_line(PORT, GetParam().init_byte);
  }
};

TEST_P(PacedRate, EachCharacterStartsAPeriodAfterTheOneBefore) {
  const std::string command = "CURV REF1:" + std::string(40, '5') + ";";
  link_exchange(command.c_str(), reply, PORT);
  const auto& sent = fake::serial_sent(PORT);
  ASSERT_EQ(fake::serial_sent_text(PORT), command);
  EXPECT_EQ(sent[0].at_us, SEND_PACE_US);
  for (std::size_t i = 1; i < sent.size(); ++i) EXPECT_EQ(sent[i].at_us - sent[i - 1].at_us, GetParam().period_us) << i;
}

TEST_P(PacedRate, AfterAnXoffAtMostOneMoreCharacterLeaves) {
  const std::string command = "CURV REF1:" + std::string(60, '7') + ";";
  const uint64_t xoff_at = 20 * GetParam().period_us + GetParam().period_us / 2;
  const uint64_t xon_at = xoff_at + 1 * SEC;
  fake::serial_arrive(PORT, xoff_at, std::string(1, static_cast<char>(plat::XOFF)));
  fake::serial_arrive(PORT, xon_at, std::string(1, static_cast<char>(plat::XON)));
  link_exchange(command.c_str(), reply, PORT);
  unsigned during_hold = 0;
  const fake::SerialSent* first_after = nullptr;
  for (const auto& sent : fake::serial_sent(PORT)) {
    if (sent.at_us > xoff_at && sent.at_us < xon_at) ++during_hold;
    if (!first_after && sent.at_us >= xon_at) first_after = &sent;
  }
  EXPECT_LE(during_hold, 1u);
  ASSERT_NE(first_after, nullptr);
  // The pause runs from the XON, taken at the end of the idle pass it came in.
  EXPECT_GE(first_after->at_us, xon_at + SEND_PACE_US);
  EXPECT_LT(first_after->at_us, xon_at + SEND_PACE_US + plat::IDLE_PASS_US);
  EXPECT_EQ(fake::serial_sent_text(PORT), command);
}

INSTANTIATE_TEST_SUITE_P(Rates, PacedRate,
                         ::testing::Values(PaceCase{"at_9600_the_pause", 0xE0 | plat::INIT_EIGHT_BITS, SEND_PACE_US},
                                           PaceCase{"at_2400_the_line", 0xA0 | plat::INIT_EIGHT_BITS, 4167},
                                           PaceCase{"at_300_the_line", AT_300_8N1, CHAR_AT_300}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
