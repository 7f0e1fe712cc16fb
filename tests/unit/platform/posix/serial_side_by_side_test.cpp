// Ports side by side on POSIX, two pseudo-terminals as COM2 and COM3: each
// stays open while the other is used, one wait watches both, and a port
// closed on its own lets its lock go while the other stays open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/serial.h"
#include "tests/support/pseudo_terminal.h"

namespace {

constexpr int FIRST = 1;   // COM2
constexpr int SECOND = 2;  // COM3
constexpr int BOTH[] = {FIRST, SECOND};
constexpr unsigned TEN_SECONDS = 100000;

class SideBySide : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(first.ready() && second.ready());
    for (const char* name : {"UTILCOM1", "UTILCOM4"}) setenv(name, "", 1);
    setenv("UTILCOM2", first.device().c_str(), 1);
    setenv("UTILCOM3", second.device().c_str(), 1);
    plat::serial_close_and_find_ports();
    plat::serial_side_by_side(true);
    plat::serial_init(FIRST, 0xE3);
    plat::serial_init(SECOND, 0xE3);
  }
  void TearDown() override {
    plat::serial_side_by_side(false);
    for (const char* name : {"UTILCOM1", "UTILCOM2", "UTILCOM3", "UTILCOM4"}) setenv(name, "", 1);
    plat::serial_close_and_find_ports();
  }
  // True when another open file could take the device's lock now.
  static bool lock_free(const PseudoTerminal& line) {
    int fd = open(line.device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;  // held in exclusive mode
    bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
  }
  PseudoTerminal first;
  PseudoTerminal second;
};

TEST_F(SideBySide, AWaitOnBothEndsWithACharacterOnEither) {
  for (const PseudoTerminal* line : {&first, &second}) {
    const int port = line == &first ? FIRST : SECOND;
    SCOPED_TRACE(port);
    EXPECT_EQ(plat::serial_idle_wait_any(BOTH, 2, 20), 20u);  // quiet lines: the whole wait
    ASSERT_EQ(write(line->master(), "A", 1), 1);
    EXPECT_LT(plat::serial_idle_wait_any(BOTH, 2, TEN_SECONDS), TEN_SECONDS);
    EXPECT_NE(plat::serial_status(port) & plat::SERIAL_DATA_READY, 0);
    EXPECT_EQ(plat::serial_receive(port), 'A');
  }
}

TEST_F(SideBySide, EachPortStaysOpenAndLockedUntilClosedOnItsOwn) {
  EXPECT_FALSE(lock_free(first));
  EXPECT_FALSE(lock_free(second));
  plat::serial_close_port(FIRST);
  EXPECT_TRUE(lock_free(first));
  EXPECT_FALSE(lock_free(second)) << "closing one port closed the other";
}

TEST_F(SideBySide, AHangUpOnEitherEndsTheWait) {
  second.hang_up();
  EXPECT_LT(plat::serial_idle_wait_any(BOTH, 2, TEN_SECONDS), TEN_SECONDS);
  EXPECT_TRUE(plat::serial_line_lost(SECOND));
  EXPECT_FALSE(plat::serial_line_lost(FIRST));
}

}  // namespace
