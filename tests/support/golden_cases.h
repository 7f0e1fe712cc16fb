// The waveforms under waveforms/ and the texts the converters must make of
// them, under golden/ (bytes as on disk, CR LF). Each case writes to an
// output named with its golden file's extension.
#pragma once
#include <array>
#include <ostream>
#include <string>

struct GoldenCase {
  const char* tool;      // "gridwave" or "tagwave"
  const char* options;   // the option argument; "" for none
  const char* waveform;  // waveforms/NAME.wfm
  const char* golden;    // golden/NAME
};

inline constexpr std::array<GoldenCase, 51> GOLDEN_CASES = {{
    // The four-sample channel 1 waveform in every option set.
    {"gridwave", "", "ch1_four", "ch1_four.txt"},
    {"gridwave", "-l", "ch1_four", "ch1_four_l.txt"},
    {"gridwave", "-h", "ch1_four", "ch1_four_h.txt"},
    {"gridwave", "-e", "ch1_four", "ch1_four_e.txt"},
    {"gridwave", "-lhe", "ch1_four", "ch1_four_lhe.txt"},
    {"gridwave", "-ehl", "ch1_four", "ch1_four_lhe.txt"},
    {"gridwave", "-le", "ch1_four", "ch1_four_le.txt"},
    {"gridwave", "-he", "ch1_four", "ch1_four_he.txt"},
    {"gridwave", "-a", "ch1_four", "ch1_four.txt"},
    // Channel 2 fields, flag 1 clear (-5 samples whatever the position).
    {"gridwave", "", "ch2_five", "ch2_five.txt"},
    {"gridwave", "-l", "ch2_five", "ch2_five_l.txt"},
    // Reference memories labelled and scaled by the channel they came from.
    {"gridwave", "", "ref3_from_ch1", "ref3_from_ch1.txt"},
    {"gridwave", "", "ref2_from_ch2", "ref2_from_ch2.txt"},
    // XY: five columns, raw X not offset, raw zeros below 512 ordinary.
    {"gridwave", "", "xy_six", "xy_six.txt"},
    {"gridwave", "-l", "xy_six", "xy_six_l.txt"},
    {"gridwave", "-e", "xy_six", "xy_six_e.txt"},
    {"gridwave", "-lh", "xy_six", "xy_six_lh.txt"},
    {"gridwave", "", "xy_odd", "xy_odd.txt"},
    // XY end markers: zeros from 512, a zero in the X place at 513, zeros from 600.
    {"gridwave", "", "xy_end_512", "xy_end_512.txt"},
    {"gridwave", "", "xy_x_zero_513", "xy_x_zero_513.txt"},
    {"gridwave", "", "xy_end_600", "xy_end_600.txt"},
    {"gridwave", "", "count_zero", "count_zero.txt"},
    {"gridwave", "-e", "count_zero", "count_zero_e.txt"},
    // Field values without a table entry.
    {"gridwave", "", "unknown_position", "unknown_position.txt"},
    {"gridwave", "", "unknown_time_base", "unknown_time_base.txt"},

    {"tagwave", "", "ch1_four", "ch1_four.adf"},
    {"tagwave", "-a", "ch1_four", "ch1_four.adf"},
    {"tagwave", "", "ch2_five", "ch2_five.adf"},
    {"tagwave", "", "ref3_from_ch1", "ref3_from_ch1.adf"},
    {"tagwave", "", "ref2_from_ch2", "ref2_from_ch2.adf"},
    {"tagwave", "", "xy_six", "xy_six.adf"},
    {"tagwave", "", "xy_odd", "xy_odd.adf"},
    {"tagwave", "", "xy_end_512", "xy_end_512.adf"},
    {"tagwave", "", "xy_x_zero_513", "xy_x_zero_513.adf"},
    {"tagwave", "", "xy_end_600", "xy_end_600.adf"},
    {"tagwave", "", "count_zero", "count_zero.adf"},
    {"tagwave", "", "unknown_position", "unknown_position.adf"},
    {"tagwave", "", "unknown_time_base", "unknown_time_base.adf"},
    // The -a letter and repeated letters change nothing in the text.
    {"gridwave", "-ae", "ch1_four", "ch1_four_e.txt"},
    {"gridwave", "-ll", "ch1_four", "ch1_four_l.txt"},

    // Comma-separated values, by the letter or by an output named *.csv;
    // -l means nothing to them.
    {"gridwave", "-c", "ch1_four", "ch1_four.csv"},
    {"gridwave", "", "ch1_four", "ch1_four.csv"},
    {"gridwave", "-ce", "ch1_four", "ch1_four_e.csv"},
    {"gridwave", "-ch", "ch1_four", "ch1_four_h.csv"},
    {"gridwave", "-hl", "ch1_four", "ch1_four_h.csv"},
    {"gridwave", "-cl", "ch1_four", "ch1_four.csv"},
    {"gridwave", "-ac", "ch1_four", "ch1_four.csv"},
    {"gridwave", "-c", "xy_six", "xy_six.csv"},
    {"gridwave", "-e", "xy_six", "xy_six_e.csv"},
    {"gridwave", "-ch", "xy_six", "xy_six_h.csv"},
    // The lone Y value that ends an odd curve gets no row here either.
    {"gridwave", "-c", "xy_odd", "xy_six.csv"},
}};

// ".txt", ".adf" or ".csv": the extension of the case's golden file.
inline std::string golden_extension(const GoldenCase& c) {
  std::string golden = c.golden;
  return golden.substr(golden.rfind('.'));
}

inline std::string golden_case_name(const GoldenCase& c) {
  std::string name = std::string(c.tool) + "_" + c.waveform;
  for (const char* o = c.options; *o; ++o)
    if (*o != '-') name += std::string("_") + *o;
  if (golden_extension(c) == ".csv") name += "_csv";
  return name;
}

inline void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.tool << " " << c.options << " " << c.waveform; }
