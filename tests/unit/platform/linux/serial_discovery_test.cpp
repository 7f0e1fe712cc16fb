// Which device each port stands for, over device trees made in a test
// folder: dev/ with character device nodes (never opened) and
// sys/class/tty/ with the kernel's port types and its console list.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/posix/posix_backend.h"
#include "tests/support/pseudo_terminal.h"

namespace {

namespace fs = std::filesystem;
using plat::posix::DevicePath;

constexpr unsigned UART_MAJOR = 4;
constexpr unsigned UART_FIRST_MINOR = 64;
constexpr unsigned USB_MAJOR = 188;
constexpr unsigned ACM_MAJOR = 166;
constexpr const char* UART_TYPE_16550A = "4";
constexpr const char* UART_TYPE_UNKNOWN = "0";

class DeviceTree : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/serial-tree-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root = std::string(folder) + "/";
    fs::create_directories(root + "dev");
    fs::create_directories(root + "sys/class/tty/console");
    write(root + "sys/class/tty/console/active", "tty0\n");
  }
  void TearDown() override { fs::remove_all(root); }

  static void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

  // A device node; making one needs the right to, which the tests have when
  // they run as root.
  void node(const std::string& name, unsigned major_number, unsigned minor_number) {
    std::string path = root + "dev/" + name;
    if (mknod(path.c_str(), S_IFCHR | 0600, makedev(major_number, minor_number)) != 0)
      GTEST_SKIP() << "cannot make device nodes here: " << std::strerror(errno);
  }
  void uart(unsigned number, const char* type) {
    std::string name = "ttyS" + std::to_string(number);
    node(name, UART_MAJOR, UART_FIRST_MINOR + number);
    fs::create_directories(root + "sys/class/tty/" + name);
    write(root + "sys/class/tty/" + name + "/type", std::string(type) + "\n");
  }
  void usb(unsigned number) { node("ttyUSB" + std::to_string(number), USB_MAJOR, number); }
  void acm(unsigned number) { node("ttyACM" + std::to_string(number), ACM_MAJOR, number); }
  std::string dev(const std::string& name) const { return root + "dev/" + name; }

  // The device of each port, "" for none.
  std::array<std::string, plat::SERIAL_PORTS> resolve(const char* const (&named)[plat::SERIAL_PORTS]) const {
    DevicePath devices[plat::SERIAL_PORTS];
    plat::posix::resolve_port_devices(root.c_str(), named, devices);
    std::array<std::string, plat::SERIAL_PORTS> paths;
    for (int k = 0; k < plat::SERIAL_PORTS; ++k) paths[k] = devices[k].data();
    return paths;
  }
  std::array<std::string, plat::SERIAL_PORTS> resolve_unnamed() const {
    const char* const none[plat::SERIAL_PORTS] = {nullptr, nullptr, nullptr, nullptr};
    return resolve(none);
  }

  std::string root;
};

using Ports = std::array<std::string, plat::SERIAL_PORTS>;

TEST_F(DeviceTree, PhantomUartsTakeNoSlot) {
  uart(0, UART_TYPE_16550A);
  uart(1, UART_TYPE_UNKNOWN);
  uart(2, UART_TYPE_UNKNOWN);
  uart(3, UART_TYPE_UNKNOWN);
  if (HasFatalFailure() || IsSkipped()) return;
  EXPECT_EQ(resolve_unnamed(), (Ports{dev("ttyS0"), "", "", ""}));
}

TEST_F(DeviceTree, OneUsbAdapterOnAPcIsCom1) {
  uart(0, UART_TYPE_UNKNOWN);
  uart(1, UART_TYPE_UNKNOWN);
  usb(0);
  if (IsSkipped()) return;
  EXPECT_EQ(resolve_unnamed(), (Ports{dev("ttyUSB0"), "", "", ""}));
}

TEST_F(DeviceTree, UartsThenUsbAdaptersThenUsbModemsEachByNumber) {
  acm(0);
  usb(10);
  usb(2);
  uart(1, UART_TYPE_16550A);
  if (IsSkipped()) return;
  EXPECT_EQ(resolve_unnamed(), (Ports{dev("ttyS1"), dev("ttyUSB2"), dev("ttyUSB10"), dev("ttyACM0")}));
}

TEST_F(DeviceTree, ConsoleIsNeverTaken) {
  write(root + "sys/class/tty/console/active", "tty0 ttyS0\n");
  uart(0, UART_TYPE_16550A);
  usb(0);
  if (IsSkipped()) return;
  EXPECT_EQ(resolve_unnamed(), (Ports{dev("ttyUSB0"), "", "", ""}));
}

TEST_F(DeviceTree, MoreDevicesThanPortsFillThePortsInOrder) {
  for (unsigned k = 0; k < 6; ++k) usb(k);
  if (IsSkipped()) return;
  EXPECT_EQ(resolve_unnamed(), (Ports{dev("ttyUSB0"), dev("ttyUSB1"), dev("ttyUSB2"), dev("ttyUSB3")}));
}

TEST_F(DeviceTree, OnlyCharacterDevicesWithANumberAreFound) {
  write(dev("ttyUSB0"), "");  // a plain file
  write(dev("ttyUSB"), "");
  usb(1);
  node("ttyUSBx", USB_MAJOR, 7);
  node("ttyACM0.lock", ACM_MAJOR, 0);
  if (IsSkipped()) return;
  EXPECT_EQ(resolve_unnamed(), (Ports{dev("ttyUSB1"), "", "", ""}));
}

TEST_F(DeviceTree, NamedSlotsKeepTheirDeviceAndTheOthersTakeTheRest) {
  usb(0);
  usb(1);
  acm(0);
  if (IsSkipped()) return;
  const std::string named_usb0 = dev("ttyUSB0");
  // COM2 is set to no port; COM3 names ttyUSB0, which no other slot takes.
  const char* const named[plat::SERIAL_PORTS] = {nullptr, "", named_usb0.c_str(), nullptr};
  EXPECT_EQ(resolve(named), (Ports{dev("ttyUSB1"), "", dev("ttyUSB0"), dev("ttyACM0")}));
}

TEST_F(DeviceTree, ANamedDeviceIsSkippedUnderAnotherNameToo) {
  usb(0);
  usb(1);
  node("instrument", USB_MAJOR, 0);  // another node for ttyUSB0
  if (IsSkipped()) return;
  const std::string other_name = dev("instrument");
  const char* const named[plat::SERIAL_PORTS] = {nullptr, other_name.c_str(), nullptr, nullptr};
  EXPECT_EQ(resolve(named), (Ports{dev("ttyUSB1"), other_name, "", ""}));
}

TEST_F(DeviceTree, NamedPathsAreTakenAsTheyAreEvenWhenMissing) {
  const char* const named[plat::SERIAL_PORTS] = {"/nonexistent/ttyUSB9", "", "", ""};
  EXPECT_EQ(resolve(named), (Ports{"/nonexistent/ttyUSB9", "", "", ""}));
}

TEST_F(DeviceTree, NoDevicesLeaveEveryPortWithout) { EXPECT_EQ(resolve_unnamed(), (Ports{"", "", "", ""})); }

TEST_F(DeviceTree, UartTypeDecidesOnlyForUartSlots) {
  uart(1, UART_TYPE_UNKNOWN);
  uart(2, UART_TYPE_16550A);
  if (IsSkipped()) return;
  EXPECT_FALSE(plat::posix::uart_behind(root.c_str(), dev("ttyS1").c_str()));
  EXPECT_TRUE(plat::posix::uart_behind(root.c_str(), dev("ttyS2").c_str()));
  EXPECT_TRUE(plat::posix::uart_behind(root.c_str(), dev("ttyUSB0").c_str()));
  EXPECT_TRUE(plat::posix::uart_behind(root.c_str(), dev("ttyS7").c_str())) << "no type listed: no word against it";
}

// A device goes by the name it was given and by the name of the node it
// leads to; a name that leads nowhere has only its own.
TEST_F(DeviceTree, ADeviceIsNamedAsGivenAndByTheNodeItLeadsTo) {
  write(dev("ttyUSB0"), "");
  fs::create_directories(dev("serial/by-id"));
  fs::create_symlink("../../ttyUSB0", dev("serial/by-id/usb-adapter-port0"));
  fs::create_symlink("ttyUSB9", dev("gone"));
  struct Case {
    std::string path;
    const char* given;
    const char* node;  // nullptr: it leads to none
  };
  const Case cases[] = {{dev("serial/by-id/usb-adapter-port0"), "usb-adapter-port0", "ttyUSB0"},
                        {dev("ttyUSB0"), "ttyUSB0", "ttyUSB0"},
                        {dev("gone"), "gone", nullptr},
                        {"ttyUSB7", "ttyUSB7", nullptr}};
  for (const Case& c : cases) {
    plat::posix::DeviceNames found;
    plat::posix::find_device_names(c.path.c_str(), found);
    EXPECT_STREQ(found.names[0], c.given) << c.path;
    if (c.node)
      EXPECT_STREQ(found.names[1], c.node) << c.path;
    else
      EXPECT_EQ(found.names[1], nullptr) << c.path;
  }
}

// A USB modem is known by its name or by the name of the node it leads to.
TEST_F(DeviceTree, AUsbModemIsKnownByEitherOfItsNames) {
  for (const auto& [name, modem] :
       {std::pair{"ttyACM0", true}, std::pair{"ttyACM12", true}, std::pair{"ttyUSB0", false}, std::pair{"ttyS0", false},
        std::pair{"xttyACM0", false}})
    EXPECT_EQ(plat::posix::is_usb_modem_name(name), modem) << name;
  write(dev("ttyACM0"), "");
  fs::create_directories(dev("serial/by-id"));
  fs::create_symlink("../../ttyACM0", dev("serial/by-id/usb-modem-if00"));
  write(dev("ttyUSB0"), "");
  fs::create_symlink("../../ttyUSB0", dev("serial/by-id/usb-adapter-port0"));
  for (const auto& [path, modem] :
       {std::pair{dev("serial/by-id/usb-modem-if00"), true}, std::pair{dev("ttyACM0"), true},
        std::pair{dev("ttyACM3"), true}, std::pair{dev("serial/by-id/usb-adapter-port0"), false}}) {
    plat::PortInfo info{};
    std::snprintf(info.device.data(), info.device.size(), "%s", path.c_str());
    EXPECT_EQ(plat::posix::lines_by_notification(info), modem) << path;
  }
}

// The kernel's list of tty drivers tells a pseudo-terminal by its number.
TEST(TtyKernel, APseudoTerminalIsKnownByItsNumber) {
  struct stat st;
  {
    const PseudoTerminal terminal;
    ASSERT_TRUE(terminal.ready());
    ASSERT_EQ(stat(terminal.device().c_str(), &st), 0);
    EXPECT_TRUE(plat::posix::is_pseudo_terminal(st.st_rdev));
    EXPECT_TRUE(plat::posix::is_terminal_device(st.st_rdev));
  }
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_FALSE(plat::posix::is_pseudo_terminal(st.st_rdev));
  EXPECT_FALSE(plat::posix::is_pseudo_terminal(makedev(UART_MAJOR, UART_FIRST_MINOR)));
  EXPECT_FALSE(plat::posix::is_pseudo_terminal(makedev(USB_MAJOR, 0)));
}

}  // namespace
