// gridwave: a waveform file as a text table (settings block, column headings,
// one row per sample) for spreadsheets, or with -c as comma-separated values,
// or with -s as a sigrok session.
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
                 {'l', 0x0001},          // quoted texts, blank-separated
                 {'s', 0x0010}}},        // a sigrok session
    // A session holds no text table: none of the letters that shape one.
    .output_forms = {{{.letter = 'c', .extension = ".csv"}, {.letter = 's', .extension = ".sr", .refuses = "clhe"}}},
    .process_file = gridwave_process_file,
};
