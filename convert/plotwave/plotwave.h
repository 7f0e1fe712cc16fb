// plotwave: waveform files drawn over one screen-like graticule as an HP-GL
// plot, sent to a pen plotter with -p, or as an SVG picture with -v.
#pragma once
#include <array>
#include <cstdint>

#include "driver/tool.h"
#include "waveform/waveform.h"
#include "convert/plotwave/plotwave_help.h"
#include "platform/files.h"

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

// The tool's hooks.
void plotwave_on_start();
void plotwave_on_output_begin(plat::TextFile* out, uint16_t options, const char* title);
void plotwave_process_file(const FileJob& job);
void plotwave_on_output_finish(plat::TextFile* out, uint16_t options);
void plotwave_on_output_end(plat::TextFile* out);

inline constexpr ToolDescriptor PLOTWAVE_TOOL = {
    .name = "plotwave",
    .banner = "PLOTWAVE - Q57 Series waveform format converter\n",
    .usage = "  Usage:  plotwave [-asgtpx] infile [infile...] [outfile]\n",
    .usage_stream = UsageStream::error,
    .help = PLOTWAVE_HELP,
    .flags = TOOL_WRITES_OUTPUT | TOOL_HAS_START | TOOL_READS_INPUT | TOOL_HAS_OUTPUT_END,
    .max_input_args = 6,
    .max_files = MAX_TRACES,
    .default_extension = ".plt",
    .options = {{{'a', OPT_EACH_INPUT},   // a plot per input
                 {'g', 0x0010},           // centre lines and ticks, no grid
                 {'p', OPT_OUTPUT_END},   // send each plot to the plotter
                 {'s', 0x0008},           // no title, labels or outer frame
                 {'t', OPT_TITLE},        // a title argument
                 {'v', 0x0001},           // a picture in SVG, not HP-GL
                 {'x', 0x0200}}},         // the graticule box only
    .output_forms = {{{.letter = 'v', .extension = ".svg", .refuses = "p"}}},  // the plotter takes HP-GL
    .on_start = plotwave_on_start,
    .on_output_begin = plotwave_on_output_begin,
    .process_file = plotwave_process_file,
    .on_output_finish = plotwave_on_output_finish,
    .on_output_end = plotwave_on_output_end,
};
