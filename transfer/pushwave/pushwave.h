// pushwave: sends a waveform file into one of the instrument's reference
// memories.
#pragma once
#include "link/link.h"
#include "driver/tool.h"
#include "transfer/pushwave/pushwave_help.h"

// The store: connect, read the file's first line, send it as "CURV " with
// the target.
void pushwave_process_file(const FileJob& job);

inline constexpr ToolDescriptor PUSHWAVE_TOOL = {
    .name = "pushwave",
    .banner = "PUSHWAVE - Q57 Series waveform transfer utility\n",
    .usage = "Usage: pushwave [-dm] REF1-4 infile\n",
    .usage_stream = UsageStream::output,
    .help = PUSHWAVE_HELP,
    .flags = TOOL_READS_INPUT | TOOL_REF_LOCATION,
    .max_input_args = 1,
    .max_files = 1,
    .default_extension = "",
    .options = {{{'d', OPT_INVALID_WARNING}, {'m', OPT_KEEP_DTR}}},
    .process_file = pushwave_process_file,
};
