// The waveform file: the instrument's curve message stored unchanged, and the
// tables that turn its settings into values and names.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/files.h"

constexpr std::size_t MAX_PREAMBLE = 40;
constexpr std::size_t PREAMBLE_SIZE = MAX_PREAMBLE + 1;
constexpr std::size_t MAX_SAMPLES = 1024;

// The settings bytes, in the order the curve message gives them.
enum SettingsByte : std::size_t { CH1_BYTE, CH2_BYTE, TIME_BASE_BYTE, TRIGGER_BYTE, ACQUISITION_BYTE, SETTINGS_BYTES };

// A field of a settings byte: its lowest bit and how many bits it has.
struct SettingsField {
  int shift;
  int width;
};
// Each channel's byte.
constexpr SettingsField VOLTS_DIV_FIELD = {0, 4};
constexpr SettingsField COUPLING_FIELD = {4, 2};
constexpr SettingsField CHANNEL_FLAG6_FIELD = {6, 1};
constexpr SettingsField INVERT_FIELD = {7, 1};
// The time base byte.
constexpr SettingsField TIME_DIV_FIELD = {0, 5};
constexpr SettingsField TB_FLAG5_FIELD = {5, 1};
constexpr SettingsField XY_MODE_FIELD = {6, 1};
constexpr SettingsField TB_FLAG7_FIELD = {7, 1};
// The trigger byte.
constexpr SettingsField TRIG_MODE_FIELD = {0, 3};
constexpr SettingsField TRIG_SOURCE_FIELD = {3, 2};
constexpr SettingsField TRIG_SLOPE_FIELD = {5, 1};
constexpr SettingsField TRIG_POSITION_FIELD = {6, 2};
// The acquisition byte.
constexpr SettingsField ACQ_FLAG0_FIELD = {0, 1};
constexpr SettingsField ACQ_FLAG1_FIELD = {1, 1};
constexpr SettingsField ACQ_MODE_FIELD = {2, 2};
constexpr SettingsField ACQ_FLAG4_FIELD = {4, 1};
constexpr SettingsField ACQ_FLAG5_FIELD = {5, 1};
constexpr SettingsField REF_FROM_CH1_FIELD = {6, 1};
constexpr SettingsField ACQ_FLAG7_FIELD = {7, 1};

// How many values the field holds: 1 << its width.
constexpr int field_values(SettingsField field) { return 1 << field.width; }
// The field's value in `byte`.
constexpr int16_t field_of(int byte, SettingsField field) {
  return static_cast<int16_t>((byte >> field.shift) & (field_values(field) - 1));
}
// `value` in the field's bits of a byte, the other bits clear: the fields
// of a byte or'ed together make the byte.
constexpr uint8_t field_bits(int value, SettingsField field) {
  return static_cast<uint8_t>((value & (field_values(field) - 1)) << field.shift);
}

// The decoded settings bytes, each field stored as read.
struct WaveSettings {
  int16_t ch1_volts_div, ch1_coupling, ch1_flag6, ch1_invert;
  int16_t ch2_volts_div, ch2_coupling, ch2_flag6, ch2_invert;
  int16_t time_div, tb_flag5, xy_mode, tb_flag7;
  int16_t trig_position, trig_slope, trig_source, trig_mode;
  int16_t acq_flag7, ref_from_ch1, acq_flag5, acq_flag4;
  int16_t acq_mode, acq_flag1, acq_flag0;
};

enum Channel : int16_t { CHANNEL_XY = 0, CHANNEL_1 = 1, CHANNEL_2 = 2 };

struct WaveRecord {
  char* preamble;  // PREAMBLE_SIZE characters, of run_waveform
  int16_t header_byte;
  int16_t count;
  int16_t trailer_byte;
  int16_t* samples;  // MAX_SAMPLES values, of run_waveform
  int16_t channel;
};

// The run's one waveform, decoded anew from every input: it lives for the
// whole run, so reading a file never allocates.
struct Waveform {
  WaveSettings settings;
  WaveRecord record;
};
Waveform& run_waveform();

// Fills both records from the start of the stream and returns the channel.
// Every fault ends the program through fatal_error.
int16_t read_waveform(plat::TextFile* in, WaveSettings& settings, WaveRecord& record);

struct VoltsDivEntry {
  double volts_div;
  double volts_code;
  const char* name;
};
struct TimeDivEntry {
  double seconds_div;
  double seconds_sample;
  const char* name;
};

constexpr int VOLTS_DIV_ENTRIES = 16;
constexpr int TIME_DIV_ENTRIES = 27;
static_assert(VOLTS_DIV_ENTRIES == field_values(VOLTS_DIV_FIELD), "a volts entry for each field value");
static_assert(TIME_DIV_ENTRIES <= field_values(TIME_DIV_FIELD), "each time entry has a field value");

// Table lookups that never read past a table's end: a value without an entry
// gets a name of its own (see waveform_tables.cpp).
const VoltsDivEntry& volts_div_entry(int index);
const TimeDivEntry& time_div_entry(int index);
const char* coupling_name(int value);
const char* invert_name(int value);
const char* trig_mode_name(int value);
const char* trig_source_name(int value);
const char* trig_slope_name(int value);
const char* trig_position_name(int value);
const char* acq_mode_name(int value);
