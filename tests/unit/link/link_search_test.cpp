// The AUTO search with its ports side by side: a port is opened once every
// lower one has failed its first rate, the lowest that answers READY is
// taken, whatever answered above it is closed, and the diagnosis keeps its
// lines in slot order.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "driver/errors.h"
#include "link/link.h"
#include "platform/process.h"
#include "tests/support/fake/fake.h"
#include "tests/support/fake/fake_serial.h"
#include "tests/support/scripted_instrument.h"

namespace {

using namespace scripted;
using Present = std::array<bool, plat::SERIAL_PORTS>;

constexpr LinkReports REPORTS{"invalid\n", PortReport::message_exit_1, 0, {"port ", " absent\n"}, {"baud ", "?"}};

struct Outcome {
  int port = -1;
  int status = -1;
  uint64_t took_us = 0;
};

Outcome connect_auto() {
  Outcome r;
  const uint64_t from = fake::now_us();
  try {
    r.port = link_connect_to("AUTO", "AUTO", 0, REPORTS);
  } catch (const plat::ProcessEnd& e) {
    r.status = e.status;
  }
  r.took_us = fake::now_us() - from;
  return r;
}

// When the port was opened: its first DTR change.
uint64_t opened_at(int port) { return fake::serial_control_events(port).front().at_us; }
// When the port's first rate had failed and its second rate's wake-up
// (XON ;) had gone out after the wake-up and the READY query of the first.
constexpr std::size_t SECOND_WAKE_UP_END = 4;
uint64_t first_rate_failed_at(int port) { return fake::serial_sent(port).at(SECOND_WAKE_UP_END).at_us; }

class Search : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset(); }
};

TEST_F(Search, ThreeSilentPortsThenTheInstrumentAt300) {
  // The instrument's port on its own, for its search's length.
  fake::set_present_ports({false, false, false, true});
  answers_ready(3, INIT_300);
  const Outcome alone = connect_auto();
  ASSERT_EQ(alone.port, 3);

  fake::reset();
  fake::set_present_ports({true, true, true, true});
  answers_ready(3, INIT_300);
  const Outcome run = connect_auto();
  EXPECT_EQ(run.port, 3);
  // Each port opened in slot order, once the one below failed its first
  // rate and went on to its second.
  for (int k = 1; k < plat::SERIAL_PORTS; ++k) EXPECT_EQ(opened_at(k), first_rate_failed_at(k - 1)) << k;
  // The lower ports' first rates one after another, then the instrument's
  // own search, and the silent ports all over before it ends. Its waits
  // count only while the search waits, not while another port sends (the
  // three characters of each rate, at the pace), so that no reply is taken
  // as over while its characters are waiting unread.
  constexpr uint64_t OTHERS_SENDING_US = 3 * BAUD_ENTRIES * 3 * SEND_PACE_US;
  EXPECT_GE(run.took_us, opened_at(3) + alone.took_us);
  EXPECT_LE(run.took_us, opened_at(3) + alone.took_us + OTHERS_SENDING_US);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(fake::serial_inits(k).size(), 1u + BAUD_ENTRIES) << k;
    ASSERT_EQ(fake::serial_closes(k).size(), 1u) << k;
    EXPECT_LE(fake::serial_closes(k).front(), run.took_us) << k;
  }
  EXPECT_TRUE(fake::serial_closes(3).empty()) << "the port found was closed";
  EXPECT_FALSE(fake::serial_side_by_side_on());
}

TEST_F(Search, AnInstrumentThatAnswersAtOnceLeavesTheOtherPortsUntouched) {
  fake::set_present_ports({true, true, true, true});
  answers_ready(0, INIT_9600);
  EXPECT_EQ(connect_auto().port, 0);
  for (int k = 1; k < plat::SERIAL_PORTS; ++k) {
    EXPECT_TRUE(fake::serial_control_events(k).empty()) << k;
    EXPECT_TRUE(fake::serial_inits(k).empty()) << k;
  }
}

struct Answering {
  const char* name;
  int lower_rate;   // the rate at which COM1 answers
  int higher_rate;  // and COM2
};
void PrintTo(const Answering& c, std::ostream* os) { *os << c.name; }

class LowestAnswering : public Search, public ::testing::WithParamInterface<Answering> {};

// COM2 is open once COM1 has failed its first rate; when COM1 then
// answers, it is the one taken, whenever COM2 answered.
TEST_P(LowestAnswering, IsTakenAndTheOneAboveClosed) {
  fake::set_present_ports({true, true, false, false});
  answers_ready(0, GetParam().lower_rate);
  answers_ready(1, GetParam().higher_rate);
  const Outcome run = connect_auto();
  EXPECT_EQ(run.port, 0);
  EXPECT_EQ(opened_at(1), first_rate_failed_at(0));
  EXPECT_TRUE(fake::serial_closes(0).empty());
  ASSERT_EQ(fake::serial_closes(1).size(), 1u);
  EXPECT_EQ(fake::serial_closes(1).front(), run.took_us) << "closed once COM1 was found";
}

INSTANTIATE_TEST_SUITE_P(Rates, LowestAnswering,
                         ::testing::Values(Answering{"lower_at_2400_higher_at_9600", INIT_2400, INIT_9600},
                                           Answering{"lower_at_300_higher_at_9600", INIT_300, INIT_9600},
                                           Answering{"lower_at_2400_higher_at_300", INIT_2400, INIT_300}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Search, TheDiagnosisKeepsItsLinesInSlotOrder) {
  fake::set_present_ports({true, true, true, true});
  fake::serial_set_modem(1, 0);           // COM2 ends first, at its handshake
  answers_ready(0, INIT_300, "BUSY;");    // COM1 answers, but not READY
  answers_ready(2, INIT_9600, "HELLO;");  // COM3 likewise, at once
  EXPECT_EQ(connect_auto().status, 256 + E_NO_INSTRUMENT);
  std::istringstream lines(fake::err_text());
  std::vector<std::string> ports;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("COM", 0) == 0) ports.push_back(line.substr(0, 4));
  EXPECT_EQ(ports, (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4"})) << fake::err_text();
}

}  // namespace
