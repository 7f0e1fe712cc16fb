// The POSIX serial service on a pseudo-terminal: the port table, the line
// settings, bytes both ways with DC1 and DC3 untouched, the status word,
// and a far end that hangs up, which loses the line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/serial.h"
#include "tests/support/pseudo_terminal.h"

namespace {

constexpr int PORT = 1;  // COM2
constexpr uint16_t LINES_ON = plat::SERIAL_DSR | plat::SERIAL_CTS;

class PtyPort : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(line.ready());
    const std::string& slave_path = line.device();
    for (const char* name : {"UTILCOM1", "UTILCOM3", "UTILCOM4"}) setenv(name, "", 1);
    setenv("UTILCOM2", slave_path.c_str(), 1);
    plat::serial_close_and_find_ports();
    ASSERT_TRUE(plat::serial_port_present(PORT));
  }
  void TearDown() override {
    line.hang_up();
    for (const char* name : {"UTILCOM1", "UTILCOM2", "UTILCOM3", "UTILCOM4"}) setenv(name, "", 1);
    plat::serial_close_and_find_ports();  // closes the slave
  }

  std::string read_master() {
    std::string bytes;
    char buf[64];
    pollfd p{line.master(), POLLIN, 0};
    int timeout_ms = 200;  // the first byte; then until the line is quiet
    while (poll(&p, 1, timeout_ms) > 0 && (p.revents & POLLIN)) {
      ssize_t n = read(line.master(), buf, sizeof buf);
      if (n <= 0) break;
      bytes.append(buf, static_cast<std::size_t>(n));
      timeout_ms = 20;
    }
    return bytes;
  }

  void wait_for_data() {
    for (int i = 0; i < 200 && !(plat::serial_status(PORT) & plat::SERIAL_DATA_READY); ++i) usleep(1000);
  }

  PseudoTerminal line;
};

TEST(PortTable, OnlyTerminalsThatAreNotTheConsoleArePresent) {
  setenv("UTILCOM1", "/dev/null", 1);     // opens, but is no terminal
  setenv("UTILCOM2", "/dev/console", 1);  // the system console, never opened
  setenv("UTILCOM3", "/nonexistent/tty", 1);
  setenv("UTILCOM4", "", 1);  // absent
  plat::serial_close_and_find_ports();
  for (int k = 0; k < plat::SERIAL_PORTS; ++k) EXPECT_FALSE(plat::serial_port_present(k)) << k;
  EXPECT_EQ(plat::serial_init(0, 0xE3), plat::SERIAL_TIMEOUT);
  plat::serial_set_dtr(0, false);  // reaches no device
  EXPECT_FALSE(plat::serial_port_present(0));
}

struct RateCase {
  uint8_t baud_bits;
  speed_t speed;
};

TEST_F(PtyPort, InitialisationSetsEveryRateAndRawMode) {
  const RateCase rates[] = {{0x00, B110},  {0x20, B150},  {0x40, B300},  {0x60, B600},
                            {0x80, B1200}, {0xA0, B2400}, {0xC0, B4800}, {0xE0, B9600}};
  for (const RateCase& r : rates) {
    plat::serial_init(PORT, static_cast<uint8_t>(r.baud_bits | 0x03));
    termios t;
    ASSERT_EQ(tcgetattr(line.master(), &t), 0);  // both ends share one termios
    EXPECT_EQ(cfgetospeed(&t), r.speed) << int(r.baud_bits);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
    EXPECT_EQ(t.c_cflag & (HUPCL | CRTSCTS | CSTOPB), 0u);
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
  }
  plat::serial_init(PORT, 0x47);  // 300 baud, two stop bits
  termios t;
  ASSERT_EQ(tcgetattr(line.master(), &t), 0);
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);
}

// An earlier user left the line without CLOCAL, with HUPCL and stick
// parity: the open puts CLOCAL on and HUPCL off before anything moves DTR,
// and the first initialisation clears the stick parity.
TEST_F(PtyPort, TheOpenKeepsTheLineUpBeforeDtrMoves) {
  termios t;
  ASSERT_EQ(tcgetattr(line.master(), &t), 0);
  t.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);
  t.c_cflag |= HUPCL | CMSPAR;
  ASSERT_EQ(tcsetattr(line.master(), TCSANOW, &t), 0);
  plat::serial_set_dtr(PORT, false);  // the port's first use opens it
  ASSERT_EQ(tcgetattr(line.master(), &t), 0);
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(t.c_cflag & HUPCL, 0u);
  EXPECT_NE(t.c_cflag & CMSPAR, 0u) << "left until the line is set";
  plat::serial_init(PORT, 0xE3);
  ASSERT_EQ(tcgetattr(line.master(), &t), 0);
  EXPECT_EQ(t.c_cflag & CMSPAR, 0u);
}

// A pseudo-terminal keeps 8 bits and no parity whatever is asked: its rate
// alone is compared, so every frame works.
TEST_F(PtyPort, EveryFrameWorksOnAPseudoTerminal) {
  for (uint8_t init_byte : {0xFA, 0xEF, 0xE2, 0x4E}) {  // 7E1, 8O2, 7N1 at 9600; 7O2 at 300
    EXPECT_EQ(plat::serial_init(PORT, init_byte) & plat::SERIAL_TIMEOUT, 0) << int(init_byte);
    const plat::PortInfo info = plat::serial_port_info(PORT);
    EXPECT_TRUE(info.no_wire);
    EXPECT_FALSE(info.line_refused) << int(init_byte);
    termios t;
    ASSERT_EQ(tcgetattr(line.master(), &t), 0);
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB), static_cast<tcflag_t>(CS8)) << "the pty's own";
  }
}

TEST_F(PtyPort, BytesPassBothWaysWithFlowControlCharactersIntact) {
  plat::serial_init(PORT, 0xE3);
  for (char c : std::string("\x11;A")) plat::serial_send(PORT, static_cast<uint8_t>(c));
  EXPECT_EQ(read_master(), "\x11;A");

  EXPECT_EQ(plat::serial_status(PORT) & plat::SERIAL_DATA_READY, 0);
  ASSERT_EQ(write(line.master(), "\x13Z\x11\xC1", 4), 4);
  wait_for_data();
  std::string got;
  while (plat::serial_status(PORT) & plat::SERIAL_DATA_READY) got += static_cast<char>(plat::serial_receive(PORT));
  EXPECT_EQ(got, "\x13Z\x11\xC1");
  EXPECT_EQ(plat::serial_receive(PORT), plat::SERIAL_TIMEOUT);  // nothing waiting
}

TEST_F(PtyPort, StatusWordOfADeviceWithoutModemLines) {
  plat::serial_init(PORT, 0xE3);
  uint16_t status = plat::serial_status(PORT);
  EXPECT_EQ(status & LINES_ON, LINES_ON);  // cannot be reported: read as on
  EXPECT_NE(status & plat::SERIAL_TX_EMPTY, 0);
  EXPECT_NE(status & plat::SERIAL_TX_HOLDING_EMPTY, 0);
  // DTR changes are ignored by the device: its lines still read as on.
  plat::serial_set_dtr(PORT, false);
  EXPECT_EQ(plat::serial_status(PORT) & LINES_ON, LINES_ON);
  plat::serial_set_dtr(PORT, true);
  EXPECT_EQ(plat::serial_status(PORT) & LINES_ON, LINES_ON);
}

TEST_F(PtyPort, IdleWaitEndsWhenACharacterArrives) {
  constexpr unsigned TEN_SECONDS = 100000;
  plat::serial_init(PORT, 0xE3);
  EXPECT_EQ(plat::serial_idle_wait(PORT, 20), 20u);  // a quiet line: the whole wait
  ASSERT_EQ(write(line.master(), "A", 1), 1);
  wait_for_data();
  // Already waiting: the wait ends on it instead of waiting out its passes.
  // The passes it counts are the time that went by, which is the
  // scheduling's, so only the end is asserted, and what ended it.
  EXPECT_LT(plat::serial_idle_wait(PORT, TEN_SECONDS), TEN_SECONDS);
  EXPECT_EQ(plat::serial_receive(PORT), 'A');
}

TEST_F(PtyPort, HungUpLineIsLostAndEndsEveryWaitAtOnce) {
  plat::serial_init(PORT, 0xE3);
  ASSERT_EQ(write(line.master(), "AB", 2), 2);
  line.hang_up();
  EXPECT_TRUE(plat::serial_line_lost(PORT));
  EXPECT_EQ(plat::serial_status(PORT) & plat::SERIAL_DATA_READY, 0);
  EXPECT_EQ(plat::serial_status(PORT) & LINES_ON, LINES_ON);
  EXPECT_EQ(plat::serial_receive(PORT), plat::SERIAL_TIMEOUT);
  EXPECT_EQ(plat::serial_idle_wait(PORT, 2000), 1u);
  EXPECT_EQ(plat::serial_idle_wait(PORT, 2000), 1u) << "and every wait after it";
  EXPECT_NE(plat::serial_send(PORT, 'A') & plat::SERIAL_TIMEOUT, 0);
  EXPECT_TRUE(plat::serial_line_lost(PORT));
}

TEST_F(PtyPort, HangUpDuringAWaitEndsIt) {
  constexpr unsigned TEN_SECONDS = 100000;
  plat::serial_init(PORT, 0xE3);
  ASSERT_FALSE(plat::serial_line_lost(PORT));
  std::thread far_end([this] {
    usleep(50000);
    line.hang_up();
  });
  unsigned passes = plat::serial_idle_wait(PORT, TEN_SECONDS);
  far_end.join();
  EXPECT_LT(passes, TEN_SECONDS);
  EXPECT_TRUE(plat::serial_line_lost(PORT));
}

TEST_F(PtyPort, LineOfAPtyWithoutModemLinesIsNotLost) {
  // Its modem-line calls fail (ENOTTY), which is not a device that has gone.
  plat::serial_init(PORT, 0xE3);
  plat::serial_set_dtr(PORT, false);
  plat::serial_set_dtr(PORT, true);
  plat::serial_status(PORT);
  EXPECT_EQ(plat::serial_idle_wait(PORT, 20), 20u);
  EXPECT_FALSE(plat::serial_line_lost(PORT));
  EXPECT_FALSE(plat::serial_line_lost(0)) << "an absent port is never lost";
}

}  // namespace
