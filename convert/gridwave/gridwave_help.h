// What gridwave --help prints after its banner, version and usage lines.
#pragma once
#include <array>
#include <string_view>

#include "driver/help_parts.h"

inline constexpr auto GRIDWAVE_HELP = std::to_array<std::string_view>({
    "\n"
    "Turns a waveform file into a text table for spreadsheets: the settings the\n"
    "waveform was taken with, a heading row, then one row per sample (sample\n"
    "number, raw value, time, volts); an XY waveform gets one row per pair (raw X,\n"
    "raw Y, X volts, Y volts, time).\n"
    "\n"
    "Options, in one group as the first argument (-lhe):\n"
    "  -a  every file the pattern matches, up to 10, becomes a table of its own,\n"
    "      named after it, in outfile's directory (else the current one)\n"
    "  -c  comma-separated values (RFC 4180): a row of column names, then the\n"
    "      rows; also chosen by an outfile named *.csv\n"
    "  -e  numbers in exponent form\n"
    "  -h  the rows only: no settings block, no heading row\n"
    "  -l  texts in double quotes, one blank between columns (nothing with -c)\n",
    HELP_AND_VERSION_OPTIONS,
    "\n"
    "Files:\n",
    CONVERTER_INPUT_FILE,
    "  outfile  the table; \".txt\" (\".csv\" with -c) is added when it has no\n"
    "           extension. Left out: infile's name in the current directory.\n",
    CONVERTER_OUTPUT_FILE,
    "gridwave reads no settings file and no environment variable.\n"
    "\n"
    "Exit status: 0 done, else\n",
    COMMAND_LINE_STATUSES,
    WAVEFORM_FILE_STATUSES,
    "\n"
    "See gridwave(1).\n",
});
