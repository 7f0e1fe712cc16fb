// Ports judged without being opened, only the port in use opened, and held
// as ours alone while it is: on pseudo-terminals, whose far ends stand for
// the instrument and for another program.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/serial.h"
#include "tests/support/pseudo_terminal.h"

namespace {

constexpr uint8_t AT_9600 = 0xE3;
constexpr uint16_t NOBODY = 65534;

// How many of this process's open files are the device.
int open_count(const std::string& path) {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  while (dirent* entry = readdir(dir)) {
    char link[PATH_MAX];
    std::string fd_path = std::string("/proc/self/fd/") + entry->d_name;
    ssize_t n = readlink(fd_path.c_str(), link, sizeof link - 1);
    if (n <= 0) continue;
    link[n] = '\0';
    if (path == link) ++count;
  }
  closedir(dir);
  return count;
}

class Ports : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(com1.device().empty());
    ASSERT_FALSE(com2.device().empty());
    setenv("UTILCOM1", com1.device().c_str(), 1);
    setenv("UTILCOM2", com2.device().c_str(), 1);
    setenv("UTILCOM3", "", 1);
    setenv("UTILCOM4", "", 1);
  }
  void TearDown() override {
    for (const char* name : {"UTILCOM1", "UTILCOM2", "UTILCOM3", "UTILCOM4"}) setenv(name, "", 1);
    table();  // closes whatever is open
  }
  // Closes every port and finds them again; whether the port is present.
  bool table(int port = 0) {
    plat::serial_close_and_find_ports();
    return plat::serial_port_present(port);
  }

  PseudoTerminal com1, com2;
};

TEST_F(Ports, TableOpensNoDevice) {
  table();
  EXPECT_TRUE(plat::serial_port_present(0));
  EXPECT_TRUE(plat::serial_port_present(1));
  EXPECT_EQ(open_count(com1.device()), 0);
  EXPECT_EQ(open_count(com2.device()), 0);
  plat::PortInfo info = plat::serial_port_info(1);
  EXPECT_EQ(info.state, plat::PortState::present);
  EXPECT_EQ(std::string(info.device.data()), com2.device());
}

TEST_F(Ports, OnlyThePortInUseIsOpenAndThePortPassedOverIsClosed) {
  table();
  plat::serial_init(0, AT_9600);
  EXPECT_EQ(open_count(com1.device()), 1);
  EXPECT_EQ(open_count(com2.device()), 0);
  plat::serial_init(1, AT_9600);
  EXPECT_EQ(open_count(com1.device()), 0);
  EXPECT_EQ(open_count(com2.device()), 1);
}

TEST_F(Ports, SettingAModemLineOpensThePortItBelongsTo) {
  table();
  plat::serial_set_dtr(1, true);
  EXPECT_EQ(open_count(com2.device()), 1);
  EXPECT_EQ(open_count(com1.device()), 0);
}

TEST_F(Ports, PortInUseIsLockedAgainstOtherOpensUntilTheNextTable) {
  table();
  plat::serial_init(0, AT_9600);
  int other = open(com1.device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(other, 0);  // as root, exclusive mode lets the open through; the lock does not
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);
  table();  // closes the port, which lets the lock go
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
}

TEST_F(Ports, PortThatAnotherProgramHoldsIsBusyAndNotPresent) {
  int other = open(com1.device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_FALSE(table(0));
  EXPECT_TRUE(plat::serial_port_present(1)) << "the other port is free";
  plat::PortInfo info = plat::serial_port_info(0);
  EXPECT_EQ(info.state, plat::PortState::busy);
  EXPECT_EQ(std::string(info.device.data()), com1.device());
  EXPECT_NE(info.reason[0], '\0');
  EXPECT_EQ(plat::serial_init(0, AT_9600), plat::SERIAL_TIMEOUT);
  EXPECT_EQ(open_count(com1.device()), 1) << "only the other program's";
  close(other);
  EXPECT_TRUE(table(0));
  EXPECT_EQ(plat::serial_port_info(0).state, plat::PortState::present);
}

TEST_F(Ports, LockTakenBetweenTableAndOpenMakesThePortBusy) {
  table();
  int other = open(com1.device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(plat::serial_init(0, AT_9600), plat::SERIAL_TIMEOUT);
  EXPECT_EQ(plat::serial_port_info(0).state, plat::PortState::busy);
  EXPECT_EQ(plat::serial_status(0), plat::SERIAL_TIMEOUT);
  close(other);
}

TEST_F(Ports, DeviceThisUserMayNotOpenIsPermissionDenied) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  ASSERT_EQ(chmod(com1.device().c_str(), 0600), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(NOBODY) != 0 || setuid(NOBODY) != 0) _exit(100);
    plat::serial_close_and_find_ports();
    plat::PortInfo info = plat::serial_port_info(0);
    bool reason_given = info.reason[0] != '\0';
    _exit(!plat::serial_port_present(0) && reason_given ? static_cast<int>(info.state) : 101);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(plat::PortState::permission_denied));
}

// What an open of the device by the unprivileged user gives: 0 when it
// opens, else the error number.
int open_as_nobody(const std::string& path) {
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (setgid(NOBODY) != 0 || setuid(NOBODY) != 0) _exit(100);
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    _exit(fd >= 0 ? 0 : errno);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(Ports, PortInUseIsInExclusiveModeForUsersItDoesNotExempt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  ASSERT_EQ(chmod(com1.device().c_str(), 0666), 0);
  table();
  ASSERT_EQ(open_as_nobody(com1.device()), 0);
  plat::serial_init(0, AT_9600);
  EXPECT_EQ(open_as_nobody(com1.device()), EBUSY) << "a further open is refused while the port is in use";
  table();
  EXPECT_EQ(open_as_nobody(com1.device()), 0) << "and allowed again once it is closed";
}

TEST_F(Ports, CharactersReadAheadGoWithALostLine) {
  table();
  plat::serial_init(0, AT_9600);
  ASSERT_EQ(write(com1.master(), "ABC", 3), 3);
  for (int i = 0; i < 200 && !(plat::serial_status(0) & plat::SERIAL_DATA_READY); ++i) usleep(1000);
  usleep(20000);  // all three are there
  EXPECT_EQ(plat::serial_receive(0), 'A');
  EXPECT_NE(plat::serial_status(0) & plat::SERIAL_DATA_READY, 0) << "B and C wait";
  EXPECT_EQ(plat::serial_receive(0), 'B');
  com1.hang_up();
  usleep(20000);
  plat::serial_idle_wait(0, 10);  // the wait's own poll finds the hang-up
  EXPECT_TRUE(plat::serial_line_lost(0));
  EXPECT_EQ(plat::serial_status(0) & plat::SERIAL_DATA_READY, 0);
  EXPECT_EQ(plat::serial_receive(0), plat::SERIAL_TIMEOUT);
}

// The controlling terminal by its own name, and the terminal on standard
// input, are refused without being opened (which would leave them raw).
TEST(PortInfo, TheUsersOwnTerminalIsNoPort) {
  const PseudoTerminal terminal(0, true);
  ASSERT_TRUE(terminal.ready());
  const std::string& slave_path = terminal.device();
  const int slave = terminal.slave();
  const int saved_stdin = dup(STDIN_FILENO);
  ASSERT_GE(dup2(slave, STDIN_FILENO), 0);
  setenv("UTILCOM1", "/dev/tty", 1);
  setenv("UTILCOM2", slave_path.c_str(), 1);
  setenv("UTILCOM3", "", 1);
  setenv("UTILCOM4", "", 1);
  plat::serial_close_and_find_ports();
  const plat::PortInfo tty = plat::serial_port_info(0), input = plat::serial_port_info(1);
  dup2(saved_stdin, STDIN_FILENO);
  close(saved_stdin);
  EXPECT_FALSE(plat::serial_port_present(0));
  EXPECT_FALSE(plat::serial_port_present(1));
  EXPECT_EQ(tty.state, plat::PortState::failed);
  EXPECT_STREQ(tty.reason.data(), "the terminal this program runs on, not a port");
  EXPECT_EQ(input.state, plat::PortState::failed);
  EXPECT_STREQ(input.reason.data(), "the terminal this program runs on, not a port");
  plat::serial_close_and_find_ports();
  EXPECT_TRUE(plat::serial_port_present(1)) << "a terminal that is not the program's own is a port";
}

TEST(PortInfo, WhyEachKindOfDeviceIsNotAPort) {
  setenv("UTILCOM1", "/dev/null", 1);
  setenv("UTILCOM2", "/dev/console", 1);
  setenv("UTILCOM3", "/nonexistent/tty", 1);
  setenv("UTILCOM4", "", 1);
  plat::serial_close_and_find_ports();
  plat::PortInfo null_device = plat::serial_port_info(0);
  EXPECT_EQ(null_device.state, plat::PortState::failed);
  EXPECT_STREQ(null_device.device.data(), "/dev/null");
  EXPECT_STREQ(null_device.reason.data(), "not a terminal");
  EXPECT_EQ(plat::serial_port_info(1).state, plat::PortState::failed);
  EXPECT_STREQ(plat::serial_port_info(1).reason.data(), "the system console");
  plat::PortInfo missing = plat::serial_port_info(2);
  EXPECT_EQ(missing.state, plat::PortState::no_device);
  EXPECT_STREQ(missing.reason.data(), std::strerror(ENOENT));
  plat::PortInfo none = plat::serial_port_info(3);
  EXPECT_EQ(none.state, plat::PortState::no_device);
  EXPECT_STREQ(none.device.data(), "");
  EXPECT_EQ(plat::serial_port_info(9).state, plat::PortState::no_device);
  setenv("UTILCOM1", "", 1);
  setenv("UTILCOM2", "", 1);
  setenv("UTILCOM3", "", 1);
}

}  // namespace
