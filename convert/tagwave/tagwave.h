// tagwave: a waveform file as tagged "ADIF=" text: the channel, its axes and
// every value in volts.
#pragma once
#include "driver/tool.h"
#include "convert/tagwave/tagwave_help.h"

void tagwave_process_file(const FileJob& job);

inline constexpr ToolDescriptor TAGWAVE_TOOL = {
    .name = "tagwave",
    .banner = "TAGWAVE - Q57 Series waveform format converter\n",
    .usage = "Usage: tagwave [-a] infile [outfile]\n",
    .usage_stream = UsageStream::error,
    .help = TAGWAVE_HELP,
    .flags = TOOL_WRITES_OUTPUT | TOOL_READS_INPUT,
    .max_input_args = 1,
    .max_files = 1,
    .default_extension = ".adf",
    .options = {{{'a', OPT_EACH_INPUT}}},  // an ADIF file per matching file
    .process_file = tagwave_process_file,
};
