// pullwave: fetches one waveform out of the instrument into a waveform file.
#pragma once
#include "link/link.h"
#include "driver/tool.h"
#include "transfer/pullwave/pullwave_help.h"

// The fetch: connect, query the location, check the reply, write the file.
void pullwave_process_file(const FileJob& job);

inline constexpr ToolDescriptor PULLWAVE_TOOL = {
    .name = "pullwave",
    .banner = "PULLWAVE - Q57 Series waveform transfer utility\n",
    .usage = "Usage: pullwave [-dm] wfm_location outfile\n",
    .usage_stream = UsageStream::output,
    .help = PULLWAVE_HELP,
    .flags = TOOL_WRITES_OUTPUT | TOOL_ANY_LOCATION,
    .max_input_args = 1,
    .max_files = 1,
    .default_extension = ".wfm",
    .options = {{{'d', OPT_INVALID_WARNING}, {'m', OPT_KEEP_DTR}}},
    .process_file = pullwave_process_file,
};
