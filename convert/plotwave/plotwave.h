// plotwave: waveform files drawn over one screen-like graticule as an HP-GL
// plot, sent to a pen plotter with -p, or as an SVG picture with -v.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "driver/help.h"
#include "driver/tool.h"
#include "platform/files.h"
#include "settings/settings.h"

// plotwave's letters: -a, -p and -t are the driver's, the others shape the
// plot.
inline constexpr OptionTable PLOTWAVE_OPTIONS = {{
    {'a', OPT_EACH_INPUT, OptionReader::driver,
     "  -a  every input, up to 10, becomes a plot of its own, named after it, in\n"
     "      outfile's directory (else the current one)\n"},
    {'g', 0x0010, OptionReader::tool, "  -g  centre lines and ticks instead of the full grid\n"},
    {'p', OPT_CALL_OUTPUT_END, OptionReader::driver,
     "  -p  send each finished plot to the plotter named by PLOTTER=\n"},
    {'s', 0x0008, OptionReader::tool, "  -s  no title, no trace labels, no outer frame\n"},
    {'t', OPT_TITLE, OptionReader::driver,
     "  -t  the argument after the options is the title (at most 79 characters,\n"
     "      a longer one is cut; control characters are dropped)\n"},
    {'v', 0x0001, OptionReader::tool,
     "  -v  an SVG picture instead of HP-GL; also chosen by an outfile named\n"
     "      *.svg; with -p an invalid option (the plotter takes HP-GL)\n"},
    {'x', 0x0200, OptionReader::tool, "  -x  the graticule box alone\n"},
}};
constexpr uint16_t PLOT_SVG = option_bit(PLOTWAVE_OPTIONS, 'v');         // a picture in SVG, not HP-GL
constexpr uint16_t PLOT_BARE = option_bit(PLOTWAVE_OPTIONS, 's');        // no title, labels or outer frame
constexpr uint16_t PLOT_GRID_TICKS = option_bit(PLOTWAVE_OPTIONS, 'g');  // centre lines and ticks, no grid
constexpr uint16_t PLOT_BOX_ONLY = option_bit(PLOTWAVE_OPTIONS, 'x');    // the graticule box only

// Why -p cannot write its plot to the standard output.
constexpr const char* PLOTTER_NEEDS_FILE = "the plotter is sent the plot from its file; name one";

constexpr int MAX_TRACES = 10;
constexpr int LABELLED_TRACES = 5;

// Title pen, graticule pen, then the pens of trace slots 0 to 9.
constexpr int PEN_COUNT = 2 + MAX_TRACES;
constexpr int TITLE_PEN = 0;
constexpr int GRATICULE_PEN = 1;
constexpr int FIRST_TRACE_PEN = 2;
constexpr int16_t DEFAULT_PEN = 1;
using PenTable = std::array<int16_t, PEN_COUNT>;

// Filled by on_start, read by the plot writers.
extern PenTable pen_table;

constexpr const char* DEFAULT_TITLE = "AMBERVALE           Q57 Series           Plotwave Ver. 2.0";

// A value slot of PLOTPENS= or PLOTTER= as a decimal number: leading blanks,
// an optional sign, digits; an empty slot, or one that starts with no digit,
// is 0.
int slot_number(const SettingSlot& slot);

// What plotwave --help prints after its banner, version and usage lines,
// before the option list.
inline constexpr auto PLOTWAVE_HELP = std::to_array<std::string_view>({
    "\n"
    "Draws up to ten waveforms over one graticule of 10 by 8 divisions as an\n"
    "HP-GL plot, each trace in a pen of its own and the first five labelled with\n"
    "their volts and time per division; with -p sends the plot to a pen plotter.\n"
    "\n",
});

// What it prints after the option list.
inline constexpr auto PLOTWAVE_HELP_AFTER_OPTIONS = std::to_array<std::string_view>({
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

// The tool's hooks. on_output_end sends the finished plot to the plotter
// on LPT1, LPT2, COM1 or COM2, as the PLOTTER= entry names it.
void plotwave_on_start();
void plotwave_on_output_begin(plat::TextFile* out, uint16_t options, const char* title);
void plotwave_process_file(const FileJob& job);
void plotwave_on_output_before_commit(plat::TextFile* out, uint16_t options);
void plotwave_on_output_end(plat::TextFile* out);

// The plotter takes HP-GL.
inline constexpr OutputForm PLOTWAVE_OUTPUT_FORMS[] = {{.letter = 'v', .extension = ".svg", .refuses = "p"}};

inline constexpr ToolDescriptor PLOTWAVE_TOOL = {
    .name = "plotwave",
    .banner = "PLOTWAVE - Q57 Series waveform format converter\n",
    .usage = "  Usage:  plotwave [-asgtpx] infile [infile...] [outfile]\n",
    .usage_stream = UsageStream::error,
    .help = PLOTWAVE_HELP,
    .option_heading = "Options, in one group as the first argument (-pt):\n",
    .help_after_options = PLOTWAVE_HELP_AFTER_OPTIONS,
    .flags = TOOL_WRITES_OUTPUT | TOOL_HAS_START | TOOL_READS_INPUT | TOOL_HAS_OUTPUT_END,
    .max_input_args = 6,
    .max_files = MAX_TRACES,
    .default_extension = ".plt",
    .options = PLOTWAVE_OPTIONS,
    .output_forms = PLOTWAVE_OUTPUT_FORMS,
    .on_start = plotwave_on_start,
    .on_output_begin = plotwave_on_output_begin,
    .process_file = plotwave_process_file,
    .on_output_before_commit = plotwave_on_output_before_commit,
    .on_output_end = plotwave_on_output_end,
    .output_end_needs_file = PLOTTER_NEEDS_FILE,
    .settings_file = settings_path,
};
