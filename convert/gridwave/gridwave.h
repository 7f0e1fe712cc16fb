// gridwave: a waveform file as a text table (settings block, column headings,
// one row per sample) for spreadsheets, or with -c as comma-separated values,
// or with -s as a sigrok session, which may hold several waveforms: one
// writer a form, in GRID_FORMATS.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "convert/gridwave/sigrok_session.h"
#include "driver/help.h"
#include "driver/tool.h"
#include "platform/files.h"
#include "waveform/waveform.h"

// gridwave's letters. The table's -a is the driver's; the others shape the
// output.
inline constexpr OptionTable GRIDWAVE_OPTIONS = {{
    {'a', OPT_EACH_INPUT, OptionReader::driver,
     "  -a  every file the pattern matches, up to 10, becomes a table of its own,\n"
     "      named after it, in outfile's directory (else the current one)\n"},
    {'c', 0x0008, OptionReader::tool,
     "  -c  comma-separated values (RFC 4180): a row of column names, then the\n"
     "      rows; also chosen by an outfile named *.csv\n"},
    {'e', 0x0004, OptionReader::tool, "  -e  numbers in exponent form\n"},
    {'h', 0x0002, OptionReader::tool, "  -h  the rows only: no settings block, no heading row\n"},
    {'l', 0x0001, OptionReader::tool, "  -l  texts in double quotes, one blank between columns (nothing with -c)\n"},
    {'s', 0x0010, OptionReader::tool,
     "  -s  a sigrok session for PulseView and sigrok-cli: the volts at the time\n"
     "      base's sample rate, from sample 1 on (no time axis); also chosen by an\n"
     "      outfile named *.sr; not with -c, -l, -h or -e. Several infiles before\n"
     "      the outfile (up to 10, a channel each, in their order) lie in one\n"
     "      session; they must have one rate and one length\n"},
}};
constexpr uint16_t GRID_QUOTED = option_bit(GRIDWAVE_OPTIONS, 'l');     // quoted texts, blank-separated
constexpr uint16_t GRID_ROWS_ONLY = option_bit(GRIDWAVE_OPTIONS, 'h');  // no settings block, no heading row
constexpr uint16_t GRID_EXPONENT = option_bit(GRIDWAVE_OPTIONS, 'e');   // numbers in exponent form
constexpr uint16_t GRID_CSV = option_bit(GRIDWAVE_OPTIONS, 'c');        // comma-separated values
constexpr uint16_t GRID_SESSION = option_bit(GRIDWAVE_OPTIONS, 's');    // a sigrok session

inline constexpr std::string_view GRIDWAVE_OPTION_HEADING = "Options, in one group as the first argument (-acehls):\n";
static_assert(heading_names_every_letter(GRIDWAVE_OPTIONS, GRIDWAVE_OPTION_HEADING));

// What gridwave --help prints after its banner, version and usage lines,
// before the option list.
inline constexpr auto GRIDWAVE_HELP = std::to_array<std::string_view>({
    "\n"
    "Turns a waveform file into a text table for spreadsheets: the settings the\n"
    "waveform was taken with, a heading row, then one row per sample (sample\n"
    "number, raw value, time, volts); an XY waveform gets one row per pair (raw X,\n"
    "raw Y, X volts, Y volts, time).\n"
    "\n",
});

// What it prints after the option list.
inline constexpr auto GRIDWAVE_HELP_AFTER_OPTIONS = std::to_array<std::string_view>({
    HELP_AND_VERSION_OPTIONS,
    "\n"
    "Files:\n",
    CONVERTER_INPUT_FILE,
    "  outfile  the table; \".txt\" (\".csv\" with -c, \".sr\" with -s) is added\n"
    "           when it has no extension. Left out: infile's name in the\n"
    "           current directory. With two file arguments the second is\n"
    "           always outfile; a third is refused but for a session:\n"
    "           gridwave -s IN1 IN2 ... OUT, or gridwave IN1 IN2 ... OUT.sr.\n",
    CONVERTER_OUTPUT_FILE,
    "gridwave reads no settings file and no environment variable.\n"
    "\n"
    "Exit status: 0 done, else\n",
    COMMAND_LINE_STATUSES,
    WAVEFORM_FILE_STATUSES,
    "  233 waveforms of differing rates or lengths for one session\n"
    "  234 no whole sample rate for a session (-s at 0.5 s/div or slower)\n",
    "\n"
    "See gridwave(1).\n",
});

// One form of gridwave's output and its writer, which writes a whole
// waveform into out in that form; a form that gathers several inputs into
// one output also has a writer of the waveforms gathered, all at once, in
// the order of the input arguments.
using GridWriter = void (*)(plat::TextFile* out, uint16_t options, const WaveSettings& settings,
                            const WaveRecord& record);
using GatheredWriter = void (*)(plat::TextFile* out, std::span<const SessionWave> waves);
struct GridFormat {
  OutputForm form;
  GridWriter write;
  GatheredWriter write_gathered = nullptr;
};

void write_tab_table(plat::TextFile* out, uint16_t options, const WaveSettings& settings, const WaveRecord& record);
void write_csv(plat::TextFile* out, uint16_t options, const WaveSettings& settings, const WaveRecord& record);
void write_session(plat::TextFile* out, uint16_t options, const WaveSettings& settings, const WaveRecord& record);

// The forms, the TAB table first: the default, without a letter.
inline constexpr GridFormat GRID_FORMATS[] = {
    {{.extension = ".txt"}, write_tab_table},
    {{.letter = 'c', .extension = ".csv"}, write_csv},
    // A session holds no text table: none of the letters that shape one.
    // Its waveforms lie over each other, as plotwave's traces do.
    {{.letter = 's', .extension = ".sr", .refuses = "clhe", .gathers = SESSION_WAVES_MAX},
     write_session,
     write_session_waves},
};

// The driver's view of the forms: letters and extensions.
template <std::size_t N>
consteval std::array<OutputForm, N> output_forms_of(const GridFormat (&formats)[N]) {
  std::array<OutputForm, N> forms{};
  for (std::size_t i = 0; i < N; ++i) forms[i] = formats[i].form;
  return forms;
}
inline constexpr auto GRIDWAVE_OUTPUT_FORMS = output_forms_of(GRID_FORMATS);

// Reads the waveform and writes it with the writer of the form the
// options ask for; a form that gathers keeps a copy of it instead, for
// gridwave_on_output_before_commit to write with the others.
void gridwave_process_file(const FileJob& job);
void gridwave_on_output_before_commit(plat::TextFile* out, uint16_t options);

inline constexpr ToolDescriptor GRIDWAVE_TOOL = {
    .name = "gridwave",
    .banner = "GRIDWAVE - Q57 Series waveform format converter\n",
    .usage = "Usage:  gridwave [-alhe] infile [outfile]\n",
    .usage_stream = UsageStream::error,
    .help = GRIDWAVE_HELP,
    .option_heading = GRIDWAVE_OPTION_HEADING,
    .help_after_options = GRIDWAVE_HELP_AFTER_OPTIONS,
    .flags = TOOL_WRITES_OUTPUT | TOOL_READS_INPUT,
    .max_input_args = 1,
    .max_files = 1,
    .default_extension = GRID_FORMATS[0].form.extension,
    .options = GRIDWAVE_OPTIONS,
    .output_forms = GRIDWAVE_OUTPUT_FORMS,
    .process_file = gridwave_process_file,
    .on_output_before_commit = gridwave_on_output_before_commit,
};
