// pullwave: fetches one waveform out of the instrument into a waveform file.
#pragma once
#include "common/link.h"
#include "common/tool.h"

// The fetch: connect, query the location, check the reply, write the file.
void pull_waveform(WaveSettings& settings, WaveRecord& record, plat::TextFile* in, plat::TextFile* out,
                   uint16_t options, const char* location, int index);

constexpr ToolDescriptor PULLWAVE_TOOL{
    "PULLWAVE - Q57 Series waveform transfer utility\n",
    "Usage: pullwave [-dm] wfm_location outfile\n",
    UsageStream::output,
    TOOL_WRITES_OUTPUT | TOOL_ANY_LOCATION,
    1,
    1,
    ".wfm",
    {{{'d', OPT_INVALID_WARNING}, {'m', OPT_KEEP_DTR}}},
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    pull_waveform,
    nullptr,
};
