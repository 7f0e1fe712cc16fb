// What the fake says of each port: the states a test scripts, the device a
// settings line names, and the clock that monotonic_ms reads.
#include <gtest/gtest.h>

#include <string>

#include "platform/process.h"
#include "platform/serial.h"
#include "tests/support/fake/fake.h"
#include "tests/support/fake/fake_serial.h"

namespace {

class PortInfo : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset(); }
};

TEST_F(PortInfo, WithoutAScriptItFollowsTheTable) {
  fake::set_present_ports({true, false, false, false});
  EXPECT_EQ(plat::serial_port_info(0).state, plat::PortState::present);
  EXPECT_EQ(plat::serial_port_info(1).state, plat::PortState::no_device);
  EXPECT_STREQ(plat::serial_port_info(1).device.data(), "");
  EXPECT_EQ(plat::serial_port_info(7).state, plat::PortState::no_device) << "no such port";
}

TEST_F(PortInfo, EachStateCanBeScriptedPerPort) {
  const plat::PortState states[] = {plat::PortState::present, plat::PortState::permission_denied, plat::PortState::busy,
                                    plat::PortState::failed};
  for (int k = 0; k < plat::SERIAL_PORTS; ++k)
    fake::serial_set_port_info(k, states[k], "/dev/ttyUSB" + std::to_string(k), k ? "Resource busy" : "");
  for (int k = 0; k < plat::SERIAL_PORTS; ++k) {
    plat::PortInfo info = plat::serial_port_info(k);
    EXPECT_EQ(info.state, states[k]) << k;
    EXPECT_EQ(std::string(info.device.data()), "/dev/ttyUSB" + std::to_string(k));
  }
  EXPECT_STREQ(plat::serial_port_info(2).reason.data(), "Resource busy");
  fake::serial_set_port_info(3, plat::PortState::no_device, "");
  EXPECT_EQ(plat::serial_port_info(3).state, plat::PortState::no_device);
  fake::reset();
  EXPECT_EQ(plat::serial_port_info(1).state, plat::PortState::no_device) << "reset forgets the script";
}

TEST_F(PortInfo, LongTextIsCutToItsField) {
  const std::string long_path = "/dev/" + std::string(200, 'x');
  fake::serial_set_port_info(0, plat::PortState::failed, long_path, long_path);
  plat::PortInfo info = plat::serial_port_info(0);
  EXPECT_EQ(std::string(info.device.data()), long_path.substr(0, plat::DEVICE_PATH_MAX));
  EXPECT_EQ(std::string(info.reason.data()), long_path.substr(0, plat::REASON_MAX));
}

TEST_F(PortInfo, ConfiguredDeviceIsKeptUntilForgotten) {
  plat::serial_set_configured_device(1, "/dev/ttyACM0");
  EXPECT_EQ(fake::serial_configured_device(1), "/dev/ttyACM0");
  EXPECT_EQ(fake::serial_configured_device(0), "");
  plat::serial_set_configured_device(1, nullptr);
  EXPECT_EQ(fake::serial_configured_device(1), "");
}

TEST_F(PortInfo, MonotonicClockMovesWithTheFakeClock) {
  EXPECT_EQ(plat::monotonic_ms(), 0u);
  fake::advance_us(2500);
  EXPECT_EQ(plat::monotonic_ms(), 2u);
  plat::delay_ms(250);
  EXPECT_EQ(plat::monotonic_ms(), 252u);
}

}  // namespace
