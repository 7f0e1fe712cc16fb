// The names Windows opens a port's device by: a bare COMn through the
// device namespace, the only way COM10 and above open; a name too long for
// the system refused, not cut.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/device_path.h"
#include "platform/windows/windows_backend.h"

namespace {

struct NameCase {
  const char* named;
  const char* opened;
};

TEST(DeviceOpenName, BarePortNamesGoThroughTheDeviceNamespace) {
  const NameCase cases[] = {
      {"COM10", "\\\\.\\COM10"},
      {"com12", "\\\\.\\com12"},
      {"COM256", "\\\\.\\COM256"},
      {"COM1", "\\\\.\\COM1"},
      {"\\\\.\\COM10", "\\\\.\\COM10"},
      {"COM", "COM"},
      {"COM1A", "COM1A"},
      {"COM10:", "COM10:"},
      {"C:\\plot\\out.txt", "C:\\plot\\out.txt"},
      {"\\\\?\\USB#VID_0403", "\\\\?\\USB#VID_0403"},
  };
  for (const NameCase& c : cases) {
    plat::DevicePath name{};
    ASSERT_TRUE(plat::windows::device_open_name(c.named, name)) << c.named;
    EXPECT_STREQ(name.data(), c.opened) << c.named;
  }
}

TEST(DeviceOpenName, ANameTooLongIsRefusedNotCut) {
  const std::string longest(plat::DEVICE_PATH_MAX, 'x');
  plat::DevicePath name{};
  EXPECT_TRUE(plat::windows::device_open_name(longest.c_str(), name));
  EXPECT_EQ(std::string(name.data()), longest);
  EXPECT_FALSE(plat::windows::device_open_name((longest + "x").c_str(), name));
  EXPECT_STREQ(name.data(), "");
  // The namespace's four characters count: a bare name that fits alone but
  // not with them is refused too.
  const std::string bare = "COM" + std::string(plat::DEVICE_PATH_MAX - 3 - 2, '1');
  EXPECT_FALSE(plat::windows::device_open_name(bare.c_str(), name));
}

}  // namespace
