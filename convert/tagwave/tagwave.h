// tagwave: a waveform file as tagged "ADIF=" text: the channel, its axes and
// every value in volts.
#pragma once
#include <array>
#include <string_view>

#include "driver/help.h"
#include "driver/tool.h"

// tagwave's one letter, the driver's.
inline constexpr OptionTable TAGWAVE_OPTIONS = {{
    {'a', OPT_EACH_INPUT, OptionReader::driver,
     "  -a  every file the pattern matches, up to 10, becomes a text of its own,\n"
     "      named after it, in outfile's directory (else the current one)\n"},
}};

// What tagwave --help prints after its banner, version and usage lines,
// before the option list.
inline constexpr auto TAGWAVE_HELP = std::to_array<std::string_view>({
    "\n"
    "Turns a waveform file into tagged ADIF text: a block headed \"ADIF=\" that\n"
    "names the channel, declares the time (or X) axis and the Y axis in volts,\n"
    "and lists every value in volts on one line.\n"
    "\n",
});

// What it prints after the option list.
inline constexpr auto TAGWAVE_HELP_AFTER_OPTIONS = std::to_array<std::string_view>({
    HELP_AND_VERSION_OPTIONS,
    "\n"
    "Files:\n",
    CONVERTER_INPUT_FILE,
    "  outfile  the ADIF text; \".adf\" is added when it has no extension. Left\n"
    "           out: infile's name in the current directory.\n",
    CONVERTER_OUTPUT_FILE,
    "tagwave reads no settings file and no environment variable.\n"
    "\n"
    "Exit status: 0 done, else\n",
    COMMAND_LINE_STATUSES,
    WAVEFORM_FILE_STATUSES,
    "\n"
    "See tagwave(1).\n",
});

void tagwave_process_file(const FileJob& job);

inline constexpr ToolDescriptor TAGWAVE_TOOL = {
    .name = "tagwave",
    .banner = "TAGWAVE - Q57 Series waveform format converter\n",
    .usage = "Usage: tagwave [-a] infile [outfile]\n",
    .usage_stream = UsageStream::error,
    .help = TAGWAVE_HELP,
    .option_heading = "Options:\n",
    .help_after_options = TAGWAVE_HELP_AFTER_OPTIONS,
    .flags = TOOL_WRITES_OUTPUT | TOOL_READS_INPUT,
    .max_input_args = 1,
    .max_files = 1,
    .default_extension = ".adf",
    .options = TAGWAVE_OPTIONS,
    .process_file = tagwave_process_file,
};
