// The settings file: lines KEY=field,field,... in "utilset.txt" or the file
// that UTILSET names.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

constexpr std::size_t SETTING_SLOTS = 12;
constexpr std::size_t SLOT_SIZE = 4;  // characters in one value slot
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

// Looks up key (with its "=") and fills the slots with its fields.
int16_t get_setting(const char* key, SettingSlots& slots, int min_fields, int max_fields);

// The path of the settings file, worked out anew at every call.
const char* settings_path();
