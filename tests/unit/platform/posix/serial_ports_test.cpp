// Ports judged without being opened, only the port in use opened, and held
// as ours alone while it is: on pseudo-terminals, whose far ends stand for
// the instrument and for another program.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/serial.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/temp_dir.h"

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

// Another program, by its command: a child process under that name which
// has the device open and locked (hold), or merely lives (for a lock file
// that names it), until the test ends it.
constexpr const char* OTHER_COMMAND = "minicom";
class OtherProgram {
 public:
  OtherProgram(const std::string& device, bool hold) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      prctl(PR_SET_NAME, OTHER_COMMAND, 0, 0, 0);
      if (hold) {
        int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) _exit(1);
      }
      if (write(ready[1], "r", 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    ready_ = pid_ > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
  }
  ~OtherProgram() { end(); }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;
  void end() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  bool ready() const { return ready_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

TEST_F(Ports, APortAnotherProgramHasOpenNamesThatProgram) {
  OtherProgram other(com1.device(), true);
  ASSERT_TRUE(other.ready());
  EXPECT_FALSE(table(0));
  plat::PortInfo info = plat::serial_port_info(0);
  EXPECT_EQ(info.state, plat::PortState::busy);
  EXPECT_EQ(std::string(info.holder.data()), std::string(OTHER_COMMAND) + ", process " + std::to_string(other.pid()));
  EXPECT_EQ(plat::serial_port_info(1).holder[0], '\0') << "a free port names nobody";
}

// A UUCP lock file in a lock directory of the test's own: in the HDB form
// (the id as ten characters and a newline) or the oldest (a binary int),
// naming a live process or one that has ended.
struct LockCase {
  const char* name;
  bool binary;
  bool alive;
};
void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }
class LockFiles : public Ports, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockFiles, ALockOfALiveProcessMakesThePortBusyAndOneLeftBehindDoesNot) {
  const LockCase& c = GetParam();
  TempDir locks;
  setenv("Q57_TEST_LOCK_DIR", locks.path().c_str(), 1);
  OtherProgram other(com1.device(), false);
  ASSERT_TRUE(other.ready());
  const pid_t pid = other.pid();
  if (!c.alive) other.end();
  const std::string base = com1.device().substr(com1.device().rfind('/') + 1);
  const std::string lock = locks.file("LCK.." + base);
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
  const int binary = static_cast<int>(pid);
  locks.write("LCK.." + base, c.binary ? std::string(reinterpret_cast<const char*>(&binary), sizeof binary) : text);
  const bool present = table(0);
  const plat::PortInfo info = plat::serial_port_info(0);
  // Locked after the table too: the open looks again.
  const uint16_t init = plat::serial_init(0, AT_9600);
  unsetenv("Q57_TEST_LOCK_DIR");
  if (!c.alive) {
    EXPECT_TRUE(present);
    EXPECT_EQ(info.state, plat::PortState::present);
    EXPECT_NE(init, plat::SERIAL_TIMEOUT);
    return;
  }
  EXPECT_FALSE(present);
  EXPECT_EQ(info.state, plat::PortState::busy);
  EXPECT_EQ(std::string(info.holder.data()),
            std::string(OTHER_COMMAND) + ", process " + std::to_string(pid) + ", by its lock file " + lock);
  EXPECT_EQ(init, plat::SERIAL_TIMEOUT);
  EXPECT_EQ(open_count(com1.device()), 0) << "a locked port is never opened";
}

INSTANTIATE_TEST_SUITE_P(Kinds, LockFiles,
                         ::testing::Values(LockCase{"text_of_a_live_process", false, true},
                                           LockCase{"binary_of_a_live_process", true, true},
                                           LockCase{"text_of_an_ended_process", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Ports, ALockTakenAfterTheTableKeepsThePortClosed) {
  TempDir locks;
  setenv("Q57_TEST_LOCK_DIR", locks.path().c_str(), 1);
  ASSERT_TRUE(table(0));
  OtherProgram other(com1.device(), false);
  ASSERT_TRUE(other.ready());
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(other.pid()));
  locks.write("LCK.." + com1.device().substr(com1.device().rfind('/') + 1), text);
  EXPECT_EQ(plat::serial_init(0, AT_9600), plat::SERIAL_TIMEOUT);
  unsetenv("Q57_TEST_LOCK_DIR");
  EXPECT_EQ(plat::serial_port_info(0).state, plat::PortState::busy);
  EXPECT_EQ(open_count(com1.device()), 0);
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

// The device's own group, where that group may read and write it (dialout
// on Debian, uucp on Arch); no group where only the owner may.
struct GroupCase {
  const char* name;
  mode_t mode;
  bool group_named;
};
void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }
class DeviceGroups : public Ports, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(DeviceGroups, DeviceThisUserMayNotOpenIsPermissionDeniedNamingTheGroupThatMay) {
  const GroupCase& c = GetParam();
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  const group* serial_group = getgrnam("dialout");
  if (!serial_group) serial_group = getgrnam("uucp");
  if (!serial_group) GTEST_SKIP() << "no dialout or uucp group on this machine";
  const std::string group_name = serial_group->gr_name;
  ASSERT_EQ(chown(com1.device().c_str(), 0, serial_group->gr_gid), 0);
  ASSERT_EQ(chmod(com1.device().c_str(), c.mode), 0);
  int told[2];
  ASSERT_EQ(pipe(told), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(told[0]);
    if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0) _exit(100);
    plat::serial_close_and_find_ports();
    plat::PortInfo info = plat::serial_port_info(0);
    bool reason_given = info.reason[0] != '\0';
    if (write(told[1], info.group.data(), std::strlen(info.group.data())) < 0) _exit(102);
    _exit(!plat::serial_port_present(0) && reason_given ? static_cast<int>(info.state) : 101);
  }
  close(told[1]);
  char group_told[64] = {};
  ssize_t n = read(told[0], group_told, sizeof group_told - 1);
  close(told[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(plat::PortState::permission_denied));
  EXPECT_EQ(std::string(group_told, n > 0 ? static_cast<std::size_t>(n) : 0), c.group_named ? group_name : "");
}

INSTANTIATE_TEST_SUITE_P(Modes, DeviceGroups,
                         ::testing::Values(GroupCase{"group_may_read_and_write", 0660, true},
                                           GroupCase{"owner_alone", 0600, false},
                                           GroupCase{"group_may_only_read", 0640, false}),
                         [](const auto& info) { return std::string(info.param.name); });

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
