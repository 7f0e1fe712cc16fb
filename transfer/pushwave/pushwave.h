// pushwave: sends a waveform file into one of the instrument's reference
// memories.
#pragma once
#include <array>
#include <string_view>

#include "driver/help.h"
#include "driver/tool.h"
#include "link/link.h"
#include "link/link_help.h"
#include "link/link_report.h"

// What pushwave --help prints after its banner, version and usage lines,
// before the option list.
inline constexpr auto PUSHWAVE_HELP = std::to_array<std::string_view>({
    "\n"
    "Sends a waveform file into one of the instrument's reference memories over\n"
    "RS-232: the file's curve, from its first \":\" on, as \"CURV REFn\".\n"
    "\n",
});

// What it prints after the link's option list.
inline constexpr auto PUSHWAVE_HELP_AFTER_OPTIONS = std::to_array<std::string_view>({
    HELP_AND_VERSION_OPTIONS,
    "\n"
    "Arguments:\n"
    "  REF1-4  the reference memory, REF1 to REF4, in any case\n"
    "  infile  the waveform file; \".wfm\" is added when the name matches nothing\n"
    "          and has no extension; a quoted pattern sends its first match.\n"
    "          Left out: the file named like the memory as typed (pushwave REF2\n"
    "          reads REF2 or REF2.wfm). pushwave writes no file.\n"
    "\n"
    "Settings file ($UTILSET, else utilset.txt in the current directory):\n"
    "  PUSHWAVE=port,baud  port AUTO or COM1 to COM4, baud AUTO, 300, 1200, 2400\n"
    "                      or 9600 (run setup, item 5); without it both AUTO:\n"
    "                      COM1 to COM4 and 9600 to 300 baud are searched\n",
    LINK_ENVIRONMENT,
    "\n"
    "Exit status: 0 done, also after ESC, else\n"
    "  198 the port in PUSHWAVE= is not present, 199 baud rate in PUSHWAVE= not\n"
    "      known\n",
    LINK_STATUSES,
    "  221 invalid waveform location, followed by the usage line\n",
    COMMAND_LINE_STATUSES,
    "  236 out of memory, 237 not waveform data, 239 cannot open input file\n"
    "\n"
    "See pushwave(1), utilset.txt(5).\n",
});

// The store: connect, read the file's first line, send it as "CURV " with
// the target.
void pushwave_process_file(const FileJob& job);

// The store of a waveform file's curve (in, read from its start) into the
// reference memory target on a connected port; options as pushwave's.
void push_curve(int port, const char* target, plat::TextFile* in, uint16_t options, ProgressOf shown);

inline constexpr ToolDescriptor PUSHWAVE_TOOL = {
    .name = "pushwave",
    .banner = "PUSHWAVE - Q57 Series waveform transfer utility\n",
    .usage = "Usage: pushwave [-dm] REF1-4 infile\n",
    .usage_stream = UsageStream::output,
    .help = PUSHWAVE_HELP,
    .option_heading = LINK_OPTION_HEADING,
    .help_after_options = PUSHWAVE_HELP_AFTER_OPTIONS,
    .flags = TOOL_READS_INPUT | TOOL_REF_LOCATION,
    .max_input_args = 1,
    .max_files = 1,
    .default_extension = "",
    .options = LINK_OPTION_LETTERS,
    .process_file = pushwave_process_file,
    .on_run_end = link_run_end,
};
static_assert(takes_link_letters(PUSHWAVE_TOOL.options));
