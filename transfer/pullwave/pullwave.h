// pullwave: fetches one waveform out of the instrument into a waveform file.
#pragma once
#include <array>
#include <string_view>

#include "driver/help.h"
#include "driver/tool.h"
#include "link/link.h"
#include "link/link_help.h"
#include "link/link_report.h"
#include "settings/settings.h"
#include "transfer/pullwave/capture_summary.h"

// What pullwave --help prints after its banner, version and usage lines,
// before the option list.
inline constexpr auto PULLWAVE_HELP = std::to_array<std::string_view>({
    "\n"
    "Fetches one waveform out of the instrument over RS-232 and stores the\n"
    "instrument's curve message, as it arrives, in a waveform file.\n"
    "\n",
});

// What it prints after the link's option list.
inline constexpr auto PULLWAVE_HELP_AFTER_OPTIONS = std::to_array<std::string_view>({
    HELP_AND_VERSION_OPTIONS,
    "\n"
    "Arguments:\n"
    "  wfm_location  CH1, CH2 or REF1 to REF4, in any case\n"
    "  outfile       the waveform file; \".wfm\" is added when it has no\n"
    "                extension. Left out: named after the location as typed\n"
    "                (pullwave ref2 writes ref2.wfm). Written whole or not at\n"
    "                all: after a failure or ESC any old file of that name is\n"
    "                as it was.\n"
    "\n"
    "Settings file ($UTILSET, else utilset.txt in the current directory):\n"
    "  PULLWAVE=port,baud  port AUTO or COM1 to COM4, baud AUTO, 300, 1200, 2400\n"
    "                      or 9600 (run setup, item 4); without it both AUTO:\n"
    "                      COM1 to COM4 and 9600 to 300 baud are searched\n",
    LINK_ENVIRONMENT,
    "\n"
    "Exit status: 0 done, also after ESC, else\n"
    "  1   the port in PULLWAVE= is not present (the message is on the standard\n"
    "      output)\n"
    "  199 baud rate in PULLWAVE= not known, 200 scope error, 201 incomplete reply\n",
    LINK_STATUSES,
    "  221 invalid waveform location, followed by the usage line\n",
    COMMAND_LINE_STATUSES,
    "  236 out of memory, 244 cannot write output file, 246 cannot open output\n"
    "      file\n"
    "\n"
    "See pullwave(1), utilset.txt(5).\n",
});

// The fetch: connect, query the location, check the reply, write the file.
void pullwave_process_file(const FileJob& job);

// The query of one location on a connected port and the checks of its
// reply, which ends the program unless it is a whole curve message;
// options as pullwave's (-d warns of invalid characters).
void pull_curve(int port, const char* location, uint16_t options, ProgressOf shown, ReplyBuffer& reply);

inline constexpr ToolDescriptor PULLWAVE_TOOL = {
    .name = "pullwave",
    .banner = "PULLWAVE - Q57 Series waveform transfer utility\n",
    .usage = "Usage: pullwave [-dm] wfm_location outfile\n",
    .usage_stream = UsageStream::output,
    .help = PULLWAVE_HELP,
    .option_heading = LINK_OPTION_HEADING,
    .help_after_options = PULLWAVE_HELP_AFTER_OPTIONS,
    .flags = TOOL_WRITES_OUTPUT | TOOL_ANY_LOCATION,
    .max_input_args = 1,
    .max_files = 1,
    .default_extension = ".wfm",
    .options = LINK_OPTION_LETTERS,
    .process_file = pullwave_process_file,
    .settings_file = settings_path,
    .on_run_end = pullwave_run_end,
};
static_assert(takes_link_letters(PULLWAVE_TOOL.options));
