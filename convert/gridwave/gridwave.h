// gridwave: a waveform file as a text table (settings block, column headings,
// one row per sample) for spreadsheets.
#pragma once
#include "common/tool.h"

// Option letters.
constexpr uint16_t GRID_OPT_ALL = OPT_EACH_INPUT;  // -a: a table per matching file
constexpr uint16_t GRID_OPT_QUOTED = 0x0001;       // -l: quoted texts, blank-separated
constexpr uint16_t GRID_OPT_NO_HEADER = 0x0002;    // -h: rows only
constexpr uint16_t GRID_OPT_EXPONENT = 0x0004;     // -e: numbers in exponent form

void gridwave_process_file(WaveSettings& settings, WaveRecord& record, plat::TextFile* in,
                           plat::TextFile* out, uint16_t options, const char* location, int index);

inline constexpr ToolDescriptor GRIDWAVE = {
    .banner = "GRIDWAVE - Q57 Series waveform format converter\n",
    .usage = "Usage:  gridwave [-alhe] infile [outfile]\n",
    .usage_stream = UsageStream::error,
    .flags = TOOL_WRITES_OUTPUT | TOOL_READS_INPUT,
    .max_input_args = 1,
    .max_files = 1,
    .default_extension = ".txt",
    .option_letters = {{{'a', GRID_OPT_ALL},
                        {'e', GRID_OPT_EXPONENT},
                        {'h', GRID_OPT_NO_HEADER},
                        {'l', GRID_OPT_QUOTED}}},
    .process_file = gridwave_process_file,
};
