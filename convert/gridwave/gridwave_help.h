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
    "  -l  texts in double quotes, one blank between columns (nothing with -c)\n"
    "  -s  a sigrok session for PulseView and sigrok-cli: the volts at the time\n"
    "      base's sample rate, from sample 1 on (no time axis); also chosen by an\n"
    "      outfile named *.sr; not with -c, -l, -h or -e\n",
    HELP_AND_VERSION_OPTIONS,
    "\n"
    "Files:\n",
    CONVERTER_INPUT_FILE,
    "  outfile  the table; \".txt\" (\".csv\" with -c, \".sr\" with -s) is added\n"
    "           when it has no extension. Left out: infile's name in the\n"
    "           current directory.\n",
    CONVERTER_OUTPUT_FILE,
    "gridwave reads no settings file and no environment variable.\n"
    "\n"
    "Exit status: 0 done, else\n",
    COMMAND_LINE_STATUSES,
    WAVEFORM_FILE_STATUSES,
    "  234 no whole sample rate for a session (-s at 0.5 s/div or slower)\n",
    "\n"
    "See gridwave(1).\n",
});
