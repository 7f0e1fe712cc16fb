// The settings lookup over the quirks of its field splitting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/settings.h"
#include "tests/support/fake/fake.h"

namespace {

struct Lookup {
  int16_t result;
  std::vector<std::string> slots;  // up to the last non-empty slot
};

Lookup lookup(const char* key, int min, int max) {
  SettingSlots slots;
  for (auto& s : slots) s = {'x', 'x', 'x', 'x', '\0'};  // every slot must be emptied
  Lookup l{get_setting(key, slots, min, max), {}};
  std::size_t used = 0;
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (slots[i][0]) used = i + 1;
  for (std::size_t i = 0; i < used; ++i) l.slots.push_back(slots[i].data());
  return l;
}

struct Case {
  std::string file;
  const char* key;
  int min, max;
  int16_t result;
  std::vector<std::string> slots;
};

TEST(GetSetting, FieldSplitting) {
  const std::vector<Case> cases = {
      {"PLOTTER=2,7,0,8,1\r\n", "PLOTTER=", 5, 5, 0, {"2", "7", "0", "8", "1"}},
      {"XPLOTTER=2,7,0,8,1\r\n", "PLOTTER=", 5, 5, 0, {"2", "7", "0", "8", "1"}},
      {"PLOTTER=2,7,0,8,1,9\r\n", "PLOTTER=", 5, 5, 0, {"2", "7", "0", "8", "1"}},
      {"PLOTTER=", "PLOTTER=", 5, 5, -3, {}},
      {"PLOTTER=\r\n", "PLOTTER=", 5, 5, -4, {}},
      {"PLOTTER=\n", "PLOTTER=", 5, 5, -4, {}},
      {"PLOTPENS=1,,2\r\n", "PLOTPENS=", 3, 12, -4, {"1", "2"}},
      {"PLOTPENS=1,,,2\r\n", "PLOTPENS=", 3, 12, 0, {"1", "", "2"}},
      {"PLOTPENS=,1,2\r\n", "PLOTPENS=", 3, 12, -4, {"1", "2"}},
      {"PLOTPENS=1,2,3,\r\n", "PLOTPENS=", 4, 12, 0, {"1", "2", "3"}},  // fourth field empty
      {"PLOTPENS=1,2,3,\r\n", "PLOTPENS=", 5, 12, -4, {"1", "2", "3"}},
      {"PLOTPENS=1,2,3", "PLOTPENS=", 3, 12, 0, {"1", "2", "3"}},  // no final line end
      {"PLOTPENS=0, 7\r\n", "PLOTPENS=", 2, 12, 0, {"0", " 7"}},
      {"PLOTPENS=1\t2,3\xC1\x7F"
       "4\r\n",
       "PLOTPENS=",
       2,
       12,
       0,
       {"12", "34"}},
      // An earlier "=" takes precedence: the first field is "B PLOTPENS=1", too long for a slot.
      {"A=B PLOTPENS=1,2\r\n", "PLOTPENS=", 2, 12, -4, {"", "2"}},
      {"A=B,PLOTPENS=1,2\r\n", "PLOTPENS=", 2, 12, -4, {"B", "", "2"}},
      {"PULLWAVE=COM1,9600\r\nPUSHWAVE=AUTO,AUTO\r\n", "PUSHWAVE=", 2, 2, 0, {"AUTO", "AUTO"}},
      {"PULLWAVE=COM1,9600\r\nPUSHWAVE=AUTO,AUTO\r\n", "PULLWAVE=", 2, 2, 0, {"COM1", "9600"}},
      {"PULLWAVE=COM1\r\n", "PULLWAVE=", 2, 2, -4, {"COM1"}},
      {"pullwave=COM1,9600\r\n", "PULLWAVE=", 2, 2, -2, {}},
      {"", "PLOTTER=", 5, 5, -2, {}},
      {"OTHER=1\r\nPLOTTER=0,7,0,8,1\r\nPLOTTER=3,1,1,1,1\r\n", "PLOTTER=", 5, 5, 0, {"0", "7", "0", "8", "1"}},
      // A field longer than a slot: the slot stays empty and the entry is incomplete.
      {"PULLWAVE=COM10,9600\r\n", "PULLWAVE=", 2, 2, -4, {"", "9600"}},
      // A NUL is a control character like any other: dropped, wherever it is.
      {std::string("PULLWAVE=COM1,96\0"
                   "00\r\n",
                   21),
       "PULLWAVE=",
       2,
       2,
       0,
       {"COM1", "9600"}},
      {std::string("PULLWAVE=\0COM1,9600\r\n", 21), "PULLWAVE=", 2, 2, 0, {"COM1", "9600"}},
      {std::string("PULL\0WAVE=COM1,9600\r\n", 21), "PULLWAVE=", 2, 2, 0, {"COM1", "9600"}},
  };
  for (const auto& c : cases) {
    fake::reset();
    fake::set_file("utilset.txt", c.file);
    Lookup l = lookup(c.key, c.min, c.max);
    EXPECT_EQ(l.result, c.result) << c.file;
    EXPECT_EQ(l.slots, c.slots) << c.file;
  }
}

// The first field too long for its slot, as the entry holds it.
TEST(GetSetting, NamesTheFirstFieldTooLongForItsSlot) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"PULLWAVE=COM1,19200\r\n", "19200"},     {"PULLWAVE=COM10,19200\r\n", "COM10"},
      {"PULLWAVE=CO\tM1,96000\r\n", "96000"},  // the TAB is dropped, so COM1 fits
      {"PULLWAVE=COM1,9600\r\n", ""},           {"PULLWAVE=COM1\r\n", ""},
      {"PULLWAVE=COM1,9600,AUTOMATIC\r\n", ""},  // beyond the fields read
  };
  for (const auto& [file, field] : cases) {
    fake::reset();
    fake::set_file("utilset.txt", file);
    SettingSlots slots{};
    SettingField too_long{};
    too_long.fill('?');
    get_setting("PULLWAVE=", slots, 2, 2, &too_long);
    EXPECT_EQ(std::string(too_long.data()), field) << file;
  }
}

TEST(GetSetting, LinesLongerThanOnePiece) {
  // The key stands in the second 79-character piece of a long line.
  fake::reset();
  fake::set_file("utilset.txt", std::string(79, '#') + "PLOTTER=1,7,0,8,1\r\n");
  Lookup l = lookup("PLOTTER=", 5, 5);
  EXPECT_EQ(l.result, 0);
  EXPECT_EQ(l.slots, (std::vector<std::string>{"1", "7", "0", "8", "1"}));

  // A key split over two pieces is not found.
  fake::reset();
  fake::set_file("utilset.txt", std::string(75, '#') + "PLOTTER=1,7,0,8,1\r\n");
  EXPECT_EQ(lookup("PLOTTER=", 5, 5).result, -2);
}

TEST(GetSetting, FileLocation) {
  fake::reset();
  EXPECT_EQ(lookup("PLOTTER=", 5, 5).result, -1);

  fake::set_file("utilset.txt", "PLOTTER=0,7,0,8,1\r\n");
  fake::set_file("other.txt", "PLOTTER=1,7,0,8,1\r\n");
  EXPECT_EQ(lookup("PLOTTER=", 5, 5).slots[0], "0");
  fake::set_env("UTILSET", "other.txt");
  EXPECT_EQ(lookup("PLOTTER=", 5, 5).slots[0], "1");
  fake::set_env("UTILSET", "missing.txt");  // never falls back to utilset.txt
  Lookup l = lookup("PLOTTER=", 5, 5);
  EXPECT_EQ(l.result, -1);
  EXPECT_TRUE(l.slots.empty());
  fake::set_env("UTILSET", std::string(80, 'u'));
  EXPECT_EQ(lookup("PLOTTER=", 5, 5).result, -1);
  EXPECT_EQ(fake::open_file_count(), 0);
}

// Set to the empty text, UTILSET names no file and stands as if unset, as
// "SET UTILSET=" removed it on DOS: the settings are utilset.txt's.
TEST(GetSetting, AnEmptyUtilsetIsNotSet) {
  fake::reset();
  fake::set_file("utilset.txt", "PLOTTER=0,7,0,8,1\r\n");
  fake::set_env("UTILSET", "");
  EXPECT_STREQ(settings_path(), "utilset.txt");
  EXPECT_EQ(lookup("PLOTTER=", 5, 5).slots[0], "0");
}

// A device, FIFO or terminal is a file that cannot be opened.
TEST(GetSetting, ADeviceIsNoSettingsFile) {
  fake::reset();
  fake::set_device("/dev/zero");
  fake::set_env("UTILSET", "/dev/zero");
  EXPECT_EQ(lookup("PLOTTER=", 5, 5).result, -1);
  EXPECT_EQ(fake::open_file_count(), 0);
}

}  // namespace

namespace {

// A device path does not fit the value slots: its settings line is read
// whole, the key found as for every other setting.
struct LineCase {
  std::string file;
  const char* key;
  int16_t result;
  std::string value;
};

std::string line_value(const std::string& file, const char* key, int16_t& result) {
  fake::reset();
  fake::set_file("utilset.txt", file);
  SettingLine value;
  value.fill('x');
  result = get_setting_line(key, value);
  return value.data();
}

void expect_line_values(const std::vector<LineCase>& cases) {
  for (const LineCase& c : cases) {
    int16_t result = 0;
    std::string value = line_value(c.file, c.key, result);
    EXPECT_EQ(result, c.result) << c.file;
    EXPECT_EQ(value, c.value) << c.file;
  }
}

TEST(GetSettingLine, ValuesLongerThanASlot) {
  const std::string long_path = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0-and-more-text-beyond";
  ASSERT_GT(long_path.size(), SETTINGS_PIECE);
  // Past the longest device path the value is held to one character more,
  // which its reader refuses as too long.
  const std::string too_long = "/dev/" + std::string(plat::DEVICE_PATH_MAX, 'x');
  const std::vector<LineCase> cases = {
      {"PULLWAVE=COM1,9600\r\nUTILCOM1=/dev/ttyUSB0\r\n", "UTILCOM1=", SETTING_OK, "/dev/ttyUSB0"},
      {"UTILCOM2=/dev/ttyACM0", "UTILCOM2=", SETTING_OK, "/dev/ttyACM0"},  // no line end
      {"UTILCOM1=/dev/ttyUSB0\r\n", "UTILCOM2=", SETTING_NO_KEY, ""},
      {"UTILCOM1=\r\n", "UTILCOM1=", SETTING_EMPTY, ""},
      {"UTILCOM1=" + long_path + "\r\n", "UTILCOM1=", SETTING_OK, long_path},
      {"UTILCOM1=" + too_long + "\r\n", "UTILCOM1=", SETTING_OK, too_long.substr(0, plat::DEVICE_PATH_MAX + 1)},
      // The key is found anywhere in a piece, and the value starts after
      // the first "=" of that piece, as in get_setting.
      {"# UTILCOM3=/dev/ttyS1\r\n", "UTILCOM3=", SETTING_OK, "/dev/ttyS1"},
      {"UTILCOM1=/dev/a,b c\tX\r\n", "UTILCOM1=", SETTING_OK, "/dev/a,b cX"},
      // The line after the key's line is not part of its value.
      {"UTILCOM1=/dev/ttyUSB1\nUTILCOM2=/dev/ttyUSB2\n", "UTILCOM1=", SETTING_OK, "/dev/ttyUSB1"},
      {std::string("UTILCOM1=/dev/tty\0USB0\r\n", 24), "UTILCOM1=", SETTING_OK, "/dev/ttyUSB0"},
  };
  expect_line_values(cases);
}

TEST(GetSettingLine, ValueRunsOnPastTheFirstPiece) {
  // The key sits late in a long line: its value goes on in the next piece.
  const std::string padding(60, ' ');
  int16_t result = 0;
  EXPECT_EQ(line_value(padding + "UTILCOM4=/dev/ttyUSB12345\r\nX=1\r\n", "UTILCOM4=", result), "/dev/ttyUSB12345");
  EXPECT_EQ(result, SETTING_OK);
}

// A port's device line may hold any key's name in its path: none of its
// pieces is that key's entry, as setup's save keeps them.
TEST(GetSettingLine, ADeviceLineIsNoOtherKeysEntry) {
  const std::string long_device = "UTILCOM1=/dev/serial/by-id/" + std::string(SETTINGS_PIECE, 'x');
  const std::vector<LineCase> cases = {
      {"UTILCOM1=/dev/by-id/PULLWAVE=x\r\nPULLWAVE=COM2,1200\r\n", "PULLWAVE=", SETTING_OK, "COM2,1200"},
      {"UTILLPT2=/dev/PLOTTER=1\nPLOTTER=2,7\n", "PLOTTER=", SETTING_OK, "2,7"},
      {long_device + "PLOTTER=1,2\r\nPLOTTER=3,4\r\n", "PLOTTER=", SETTING_OK, "3,4"},  // its later piece
      {"UTILCOM1=/dev/PULLWAVE=x\r\n", "PULLWAVE=", SETTING_NO_KEY, ""},
      // Only a line's start makes a device line.
      {"# UTILCOM1=/dev/PULLWAVE=COM3\r\n", "PULLWAVE=", SETTING_OK, "/dev/PULLWAVE=COM3"},
      {std::string(SETTINGS_PIECE, ' ') + "UTILCOM1=/dev/PULLWAVE=COM3\r\n", "PULLWAVE=", SETTING_OK,
       "/dev/PULLWAVE=COM3"},
      // A device key is still found in any piece.
      {"UTILCOM1=/dev/UTILCOM2=x\r\n", "UTILCOM2=", SETTING_OK, "/dev/UTILCOM2=x"},
  };
  expect_line_values(cases);
}

TEST(GetSettingLine, NoFile) {
  fake::reset();
  SettingLine value;
  EXPECT_EQ(get_setting_line("UTILCOM1=", value), SETTING_NO_FILE);
  EXPECT_STREQ(value.data(), "");
}

}  // namespace
