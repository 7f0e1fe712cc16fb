// Bluetooth serial ports, told by the system's serial device map without
// being opened: the AUTO search passes over one that the system has for a
// slot, and a port that a setting names is the user's choice. The tests
// write ports of their own into the registry's map (numbers that no
// machine gives its ports, so nothing else here sees them) and take them
// out again.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/serial.h"
#include "platform/windows/windows_backend.h"

namespace {

constexpr const char* SERIAL_MAP_KEY = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

TEST(BluetoothPorts, TheBluetoothDriversDevicesAreBluetoothPorts) {
  struct Case {
    const char* kernel_name;
    bool bluetooth;
  };
  const Case cases[] = {
      {"\\Device\\BthModem0", true}, {"\\Device\\BthModem12", true},  {"\\device\\bthmodem3", true},
      {"\\Device\\Serial0", false},  {"\\Device\\USBSER000", false},  {"\\Device\\Silabser0", false},
      {"\\Device\\VCP0", false},     {"\\Device\\BthModem", false},   {"\\Device\\BthModem0x", false},
      {"BthModem0", false},          {"\\Device\\BthModemX1", false}, {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plat::windows::is_bluetooth_serial_device(c.kernel_name), c.bluetooth) << c.kernel_name;
}

// Ports written into the map for one test, taken out at its end.
class SerialMap : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SERIAL_MAP_KEY, 0, KEY_SET_VALUE, &map_) != ERROR_SUCCESS)
      GTEST_SKIP() << "the serial device map may not be written here";
  }
  void TearDown() override {
    if (!map_) return;
    for (const std::string& name : written_) RegDeleteValueA(map_, name.c_str());
    RegCloseKey(map_);
  }

  void add_port(const std::string& kernel_name, const std::string& com_name) {
    ASSERT_EQ(RegSetValueExA(map_, kernel_name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(com_name.c_str()),
                             static_cast<DWORD>(com_name.size() + 1)),
              ERROR_SUCCESS);
    written_.push_back(kernel_name);
  }

  static std::string device_of(const char* com_name) {
    plat::windows::KernelDeviceName name{};
    return plat::windows::serial_map_device(com_name, name) ? name.data() : "(none)";
  }

  HKEY map_ = nullptr;
  std::vector<std::string> written_;
};

TEST_F(SerialMap, GivesTheKernelDeviceOfAComName) {
  add_port("\\Device\\BthModem97", "COM97");
  add_port("\\Device\\Serial96", "COM96");
  EXPECT_EQ(device_of("COM97"), "\\Device\\BthModem97");
  EXPECT_EQ(device_of("com97"), "\\Device\\BthModem97");
  EXPECT_EQ(device_of("COM96"), "\\Device\\Serial96");
  EXPECT_EQ(device_of("COM9"), "(none)") << "a name is matched whole";
  EXPECT_EQ(device_of("COM95"), "(none)");
}

// COM4 made to exist for the test (DefineDosDevice), with the map giving
// it as a Bluetooth port: the slot's port is present, and passed over by
// the search only while no setting names it.
TEST_F(SerialMap, AFoundBluetoothPortIsPassedOverByTheSearchUnlessNamed) {
  constexpr int SLOT = 3;
  ASSERT_TRUE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "COM4", "\\Device\\Null")) << GetLastError();
  add_port("\\Device\\BthModem94", "COM4");
  _putenv("UTILCOM4=");  // unset
  plat::serial_set_configured_device(SLOT, nullptr);

  plat::serial_close_and_find_ports();
  const plat::PortInfo found = plat::serial_port_info(SLOT);
  _putenv_s("UTILCOM4", "COM4");
  plat::serial_close_and_find_ports();
  const plat::PortInfo named = plat::serial_port_info(SLOT);
  _putenv("UTILCOM4=");
  plat::serial_set_configured_device(SLOT, "COM4");
  plat::serial_close_and_find_ports();
  const plat::PortInfo configured = plat::serial_port_info(SLOT);
  plat::serial_set_configured_device(SLOT, nullptr);
  DefineDosDeviceA(DDD_RAW_TARGET_PATH | DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, "COM4", "\\Device\\Null");

  EXPECT_EQ(found.state, plat::PortState::present) << found.reason.data();
  EXPECT_TRUE(found.search_passes_over);
  EXPECT_STREQ(found.reason.data(), "a Bluetooth serial port (\\Device\\BthModem94)");
  EXPECT_EQ(named.state, plat::PortState::present);
  EXPECT_FALSE(named.search_passes_over) << "UTILCOM4 names it";
  EXPECT_STREQ(named.reason.data(), "");
  EXPECT_FALSE(configured.search_passes_over) << "a UTILCOM4= line names it";
}

}  // namespace
