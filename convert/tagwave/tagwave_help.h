// What tagwave --help prints after its banner, version and usage lines.
#pragma once
#include <array>
#include <string_view>

#include "driver/help_parts.h"

inline constexpr auto TAGWAVE_HELP = std::to_array<std::string_view>({
    "\n"
    "Turns a waveform file into tagged ADIF text: a block headed \"ADIF=\" that\n"
    "names the channel, declares the time (or X) axis and the Y axis in volts,\n"
    "and lists every value in volts on one line.\n"
    "\n"
    "Options:\n"
    "  -a  every file the pattern matches, up to 10, becomes a text of its own,\n"
    "      named after it, in outfile's directory (else the current one)\n",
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
