// The tables that turn waveform settings into values and names. A field
// value without an entry (time per division 27 to 31, trigger mode 4 to 7,
// trigger position 3) reads as UNKNOWN_ENTRY: named "?", with no seconds
// per division, so no table is ever read past its end.
#include <array>

#include "waveform/waveform.h"

namespace {

constexpr const char* UNKNOWN_NAME = "?";

constexpr double VOLTS_CODE_STEPS = 25.6;  // codes per division
constexpr double SAMPLES_PER_DIV = 51.2;

constexpr VoltsDivEntry volts(double volts_div, const char* name) {
  return {volts_div, volts_div / VOLTS_CODE_STEPS, name};
}
constexpr TimeDivEntry seconds(double seconds_div, const char* name) {
  return {seconds_div, seconds_div / SAMPLES_PER_DIV, name};
}

constexpr std::array<VoltsDivEntry, VOLTS_DIV_ENTRIES> VOLTS_DIV_TABLE = {{
    {0.005, 0.000195313, "5 mV"},  // the instrument's own rounding of 0.005 / 25.6
    volts(0.01, "10mV"),
    volts(0.02, "20mV"),
    volts(0.05, "50mV"),
    volts(0.1, "0.1V"),
    volts(0.2, "0.2V"),
    volts(0.5, "0.5V"),
    volts(1, "1V"),
    volts(2, "2V"),
    volts(5, "5V"),
    volts(10, "10V"),
    volts(20, "20V"),
    volts(50, "50V"),
    volts(100, "100V"),
    volts(200, "200V"),
    volts(500, "500V"),
}};

constexpr std::array<TimeDivEntry, TIME_DIV_ENTRIES> TIME_DIV_TABLE = {{
    seconds(5e-8, "50ns"),  seconds(1e-7, "0.1us"), seconds(2e-7, "0.2us"), seconds(5e-7, "0.5us"),
    seconds(1e-6, "1us"),   seconds(2e-6, "2us"),   seconds(5e-6, "5us"),   seconds(1e-5, "10us"),
    seconds(2e-5, "20us"),  seconds(5e-5, "50us"),  seconds(1e-4, "0.1ms"), seconds(2e-4, "0.2ms"),
    seconds(5e-4, "0.5ms"), seconds(0.001, "1ms"),  seconds(0.002, "2ms"),  seconds(0.005, "5ms"),
    seconds(0.01, "10ms"),  seconds(0.02, "20ms"),  seconds(0.05, "50ms"),  seconds(0.1, "0.1s"),
    seconds(0.2, "0.2s"),   seconds(0.5, "0.5s"),   seconds(1, "1s"),       seconds(2, "2s"),
    seconds(5, "5s"),       seconds(10, "10s"),     seconds(20, "20s"),
}};

constexpr TimeDivEntry UNKNOWN_TIME_DIV = {0.0, 0.0, UNKNOWN_NAME};
constexpr VoltsDivEntry UNKNOWN_VOLTS_DIV = {0.0, 0.0, UNKNOWN_NAME};

constexpr std::array<const char*, 4> COUPLING_NAMES = {"DC", "AC", "GND", "OFF"};
constexpr std::array<const char*, 2> INVERT_NAMES = {"OFF", "ON"};
constexpr std::array<const char*, 4> TRIG_MODE_NAMES = {"NORM", "AUTOLVL", "AUTOBL", "SSEQ"};
constexpr std::array<const char*, 4> TRIG_SOURCE_NAMES = {"VERT", "CH1", "CH2", "EXT"};
constexpr std::array<const char*, 2> TRIG_SLOPE_NAMES = {"+", "-"};
constexpr std::array<const char*, 3> TRIG_POSITION_NAMES = {"POST", "MID", "PRE"};
constexpr std::array<const char*, 4> ACQ_MODE_NAMES = {"NORM", "ENV", "AVG", "CONTENV"};

template <std::size_t N>
const char* name_of(const std::array<const char*, N>& names, int value) {
  return value >= 0 && static_cast<std::size_t>(value) < N ? names[static_cast<std::size_t>(value)] : UNKNOWN_NAME;
}

}  // namespace

const VoltsDivEntry& volts_div_entry(int index) {
  if (index < 0 || index >= VOLTS_DIV_ENTRIES) return UNKNOWN_VOLTS_DIV;
  return VOLTS_DIV_TABLE[static_cast<std::size_t>(index)];
}

const TimeDivEntry& time_div_entry(int index) {
  if (index < 0 || index >= TIME_DIV_ENTRIES) return UNKNOWN_TIME_DIV;
  return TIME_DIV_TABLE[static_cast<std::size_t>(index)];
}

const char* coupling_name(int value) { return name_of(COUPLING_NAMES, value); }
const char* invert_name(int value) { return name_of(INVERT_NAMES, value); }
const char* trig_mode_name(int value) { return name_of(TRIG_MODE_NAMES, value); }
const char* trig_source_name(int value) { return name_of(TRIG_SOURCE_NAMES, value); }
const char* trig_slope_name(int value) { return name_of(TRIG_SLOPE_NAMES, value); }
const char* trig_position_name(int value) { return name_of(TRIG_POSITION_NAMES, value); }
const char* acq_mode_name(int value) { return name_of(ACQ_MODE_NAMES, value); }
