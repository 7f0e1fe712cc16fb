// tagwave: a waveform file as tagged "ADIF=" text: the channel, its axes and
// every value in volts.
#pragma once
#include "common/tool.h"

// Option letters.
constexpr uint16_t TAG_OPT_ALL = OPT_EACH_INPUT;  // -a: an ADIF file per matching file

void tagwave_process_file(WaveSettings& settings, WaveRecord& record, plat::TextFile* in,
                          plat::TextFile* out, uint16_t options, const char* location, int index);

inline constexpr ToolDescriptor TAGWAVE = {
    .banner = "TAGWAVE - Q57 Series waveform format converter\n",
    .usage = "Usage: tagwave [-a] infile [outfile]\n",
    .usage_stream = UsageStream::error,
    .flags = TOOL_WRITES_OUTPUT | TOOL_READS_INPUT,
    .max_input_args = 1,
    .max_files = 1,
    .default_extension = ".adf",
    .option_letters = {{{'a', TAG_OPT_ALL}}},
    .process_file = tagwave_process_file,
};
