// What plotwave --help prints after its banner, version and usage lines.
#pragma once
#include <array>
#include <string_view>

#include "driver/help_parts.h"

inline constexpr auto PLOTWAVE_HELP = std::to_array<std::string_view>({
    "\n"
    "Draws up to ten waveforms over one graticule of 10 by 8 divisions as an\n"
    "HP-GL plot, each trace in a pen of its own and the first five labelled with\n"
    "their volts and time per division; with -p sends the plot to a pen plotter.\n"
    "\n"
    "Options, in one group as the first argument (-pt):\n"
    "  -a  every input, up to 10, becomes a plot of its own, named after it, in\n"
    "      outfile's directory (else the current one)\n"
    "  -g  centre lines and ticks instead of the full grid\n"
    "  -p  send each finished plot to the plotter named by PLOTTER=\n"
    "  -s  no title, no trace labels, no outer frame\n"
    "  -t  the argument after the options is the title (at most 79 characters,\n"
    "      a longer one is cut; control characters are dropped)\n"
    "  -v  an SVG picture instead of HP-GL; also chosen by an outfile named\n"
    "      *.svg; with -p an invalid option (the plotter takes HP-GL)\n"
    "  -x  the graticule box alone\n",
    HELP_AND_VERSION_OPTIONS,
    "\n"
    "Files:\n"
    "  infile   up to six arguments, each a waveform file or a quoted pattern\n"
    "           ('*.wfm'); \".wfm\" is added when a name matches nothing and has\n"
    "           no extension. Up to 10 waveforms in all.\n"
    "  outfile  the plot; \".plt\" (\".svg\" with -v) is added when it has no\n"
    "           extension. With one file argument it is also the input, and\n"
    "           the plot takes its name in the current directory.\n",
    CONVERTER_OUTPUT_FILE,
    "\n"
    "Settings file ($UTILSET, else utilset.txt in the current directory):\n"
    "  PLOTPENS=title,graticule,trace1,...  pens (1 where none is given)\n"
    "  PLOTTER=port,baud,parity,data,stop   with -p; port 0 LPT1, 1 LPT2,\n"
    "                                       2 COM1, 3 COM2 (run setup, item 2)\n"
    "Environment: UTILSET; UTILLPT1, UTILLPT2 (the devices of LPT1 and LPT2,\n"
    "  default /dev/lp0, /dev/lp1); UTILCOM1, UTILCOM2 (COM1 and COM2; unset: a\n"
    "  UTILCOMn= line of the settings file, else the next of ttyS*, ttyUSB*,\n"
    "  ttyACM* found; empty: no port).\n"
    "\n"
    "Exit status: 0 done, also after ESC while plotting, else\n"
    "  199 plotter setup missing, 207 out of paper, 208 off line, 209 parallel\n"
    "      port timeout, 210 parallel port error, 211 serial port timeout, 212\n"
    "      serial port not ready\n",
    COMMAND_LINE_STATUSES,
    WAVEFORM_FILE_STATUSES,
    "\n"
    "See plotwave(1), utilset.txt(5).\n",
});
