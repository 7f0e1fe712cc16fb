// gridwave: a waveform file as a text table (settings block, column headings,
// one row per sample) for spreadsheets, or with -c as comma-separated values.
#pragma once
#include "driver/tool.h"
#include "convert/gridwave/gridwave_help.h"

void gridwave_process_file(const FileJob& job);

inline constexpr ToolDescriptor GRIDWAVE_TOOL = {
    .name = "gridwave",
    .banner = "GRIDWAVE - Q57 Series waveform format converter\n",
    .usage = "Usage:  gridwave [-alhe] infile [outfile]\n",
    .usage_stream = UsageStream::error,
    .help = GRIDWAVE_HELP,
    .flags = TOOL_WRITES_OUTPUT | TOOL_READS_INPUT,
    .max_input_args = 1,
    .max_files = 1,
    .default_extension = ".txt",
    .options = {{{'a', OPT_EACH_INPUT},  // a table per matching file
                 {'c', 0x0008},          // comma-separated values
                 {'e', 0x0004},          // numbers in exponent form
                 {'h', 0x0002},          // rows only
                 {'l', 0x0001}}},        // quoted texts, blank-separated
    .second_form = {.letter = 'c', .extension = ".csv"},
    .process_file = gridwave_process_file,
};
