// The settings file: lines KEY=field,field,... in "utilset.txt" or the file
// that UTILSET names, and the reading of a text file in pieces that its
// lookup, its rewrite and the first line of a waveform file are read with.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/device_path.h"
#include "platform/files.h"

constexpr std::size_t SETTING_SLOTS = 12;
constexpr std::size_t SLOT_SIZE = 4;        // characters in one value slot
constexpr std::size_t SETTINGS_PIECE = 79;  // characters read at a time
constexpr const char* DEFAULT_SETTINGS_FILE = "utilset.txt";
constexpr const char* SETTINGS_ENV = "UTILSET";

using SettingSlot = std::array<char, SLOT_SIZE + 1>;
using SettingSlots = std::array<SettingSlot, SETTING_SLOTS>;

// Result codes of get_setting.
constexpr int16_t SETTING_OK = 0;
constexpr int16_t SETTING_NO_FILE = -1;
constexpr int16_t SETTING_NO_KEY = -2;
constexpr int16_t SETTING_EMPTY = -3;
constexpr int16_t SETTING_TOO_FEW = -4;

// A field as read from the entry, however long.
using SettingField = std::array<char, SETTINGS_PIECE + 1>;

// Looks up key (with its "=") and fills the slots with its fields. The
// first field too long for its slot, which leaves it empty and the entry
// incomplete, goes to too_long when given ("" when there is none).
int16_t get_setting(const char* key, SettingSlots& slots, int min_fields, int max_fields,
                    SettingField* too_long = nullptr);

// A value that does not fit the value slots (a device path): the rest of
// the line after the first "=", at most SETTING_LINE_MAX characters, with
// the line end and other control characters left out. That is as much as a
// device name is held to, one past the longest device path, so that a value
// too long to be one reaches its reader as too long, not cut to fit.
constexpr std::size_t SETTING_LINE_MAX = plat::DEVICE_NAME_MAX;
using SettingLine = std::array<char, SETTING_LINE_MAX + 1>;
// Looks up key (with its "=") as get_setting does; SETTING_OK, or the same
// codes as get_setting (SETTING_EMPTY for a key with nothing after it).
int16_t get_setting_line(const char* key, SettingLine& value);

// A line that names a port's device: UTILCOMn= or UTILLPTn= where the line
// begins. Its value is a path, which may hold any key's name (a by-id name
// of an adapter), so no piece of such a line is ever another key's entry,
// for the lookup and for setup's rewrite alike. DeviceLines follows a file
// read piece by piece.
struct DeviceLines {
  bool at_line_start = true;
  bool in_device_line = false;  // the pieces of a long device line after its first
};
// Takes the next piece of the file: true when it belongs to a device line.
bool in_device_line(DeviceLines& lines, std::string_view piece);

// The path of the settings file, worked out anew at every call.
const char* settings_path();

// Reads into piece, NUL-terminated, a whole line (its LF kept) or the next
// size - 1 characters of a longer one, and returns its length: a file may
// hold NUL bytes, so only the length says where a piece ends. 0 at the end
// of the file.
std::size_t read_piece(plat::TextFile* file, char* piece, std::size_t size);
