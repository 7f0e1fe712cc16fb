// The tool descriptor: everything the shared driver needs to know about one
// command-line tool, and the driver itself.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "driver/help.h"
#include "driver/options.h"
#include "platform/files.h"

// What kind of tool it is: which arguments it takes and which hooks it has.
constexpr uint16_t TOOL_WRITES_OUTPUT = 0x0001;   // the last file argument names its output
constexpr uint16_t TOOL_HAS_START = 0x0002;       // on_start; a title argument with OPT_TITLE
constexpr uint16_t TOOL_READS_INPUT = 0x0008;     // waveform files as input arguments
constexpr uint16_t TOOL_ANY_LOCATION = 0x0010;    // CH1, CH2, REF1 to REF4
constexpr uint16_t TOOL_REF_LOCATION = 0x0020;    // REF1 to REF4
constexpr uint16_t TOOL_ONE_PER_INPUT = 0x0400;   // set by the driver only, never by a tool
constexpr uint16_t TOOL_HAS_OUTPUT_END = 0x1000;  // on_output_end with OPT_CALL_OUTPUT_END

// True when word has every one of bits.
constexpr bool has(uint16_t word, uint16_t bits) { return (word & bits) == bits; }

enum class UsageStream { error, output };

// A form of a tool's output, chosen by its option letter or by an output
// argument that ends in its extension (in any case). A form without a letter
// is the default one, which the tool's default_extension names.
struct OutputForm {
  char letter = '\0';
  std::string_view extension = {};  // the default extension in this form
  std::string_view refuses = {};    // letters this form does not go with
  // The most input arguments the form gathers into one output, each giving
  // what the tool takes of one (max_files matches); 0: the tool's
  // max_input_args, as every form without -a has.
  int gathers = 0;
};
using OutputForms = std::span<const OutputForm>;

// One call of process_file: the streams and what the command line said.
struct FileJob {
  plat::TextFile* in;   // none for a tool without input files
  plat::TextFile* out;  // none for a tool without an output file
  uint16_t options;
  const char* location;  // "" for a tool without a location argument
  int index;             // the input's place among those of its output
};

struct ToolDescriptor {
  std::string_view name;  // the program's name, as a user types it
  std::string_view banner;
  std::string_view usage;
  UsageStream usage_stream;
  // What --help prints after the banner, the version line and the usage
  // line: what the program does, the heading of the option list, each
  // letter's entry (from options), then the files, settings, environment
  // and exit statuses.
  HelpText help = {};
  std::string_view option_heading = {};
  HelpText help_after_options = {};
  uint16_t flags;
  int max_input_args;
  int max_files;
  std::string_view default_extension;
  OptionTable options;
  OutputForms output_forms = {};
  // Hooks; a tool names only those it has, the others do nothing.
  void (*on_start)() = nullptr;
  void (*on_output_begin)(plat::TextFile* out, uint16_t options, const char* title) = nullptr;
  void (*process_file)(const FileJob& job) = nullptr;
  // Every output, once its last input is done and before it is committed
  // (takes its name).
  void (*on_output_before_commit)(plat::TextFile* out, uint16_t options) = nullptr;
  // With OPT_CALL_OUTPUT_END, every output once it is committed.
  void (*on_output_end)(plat::TextFile* out) = nullptr;
  // Why on_output_end cannot take the standard output, a device or a FIFO:
  // a run that would call it on one is refused before that output is
  // opened. None: it can.
  const char* output_end_needs_file = nullptr;
  // The path of the settings file the tool reads: no output of the run is
  // written over it (or made where it would be). None: it reads none.
  const char* (*settings_file)() = nullptr;
  // Once the run has ended, whichever way: takes the exit status and
  // returns the one the program ends with.
  int (*on_run_end)(int status) = nullptr;
};

// The bit of one of the tool's option letters; 0 for a letter it does not have.
constexpr uint16_t letter_bit(const ToolDescriptor& tool, char letter) { return letter_bit(tool.options, letter); }

// The same for the tool's own code: a letter the tool does not have does not
// compile.
consteval uint16_t option_bit(const ToolDescriptor& tool, char letter) { return option_bit(tool.options, letter); }

// True when no output can be asked for in two forms: of every two forms,
// one refuses the other's letter.
consteval bool output_forms_exclude_each_other(const OutputForms& forms) {
  for (std::size_t i = 0; i < forms.size(); ++i)
    for (std::size_t j = i + 1; j < forms.size(); ++j) {
      const OutputForm& a = forms[i];
      const OutputForm& b = forms[j];
      if (a.letter == '\0' || b.letter == '\0') continue;
      if (a.refuses.find(b.letter) == std::string_view::npos && b.refuses.find(a.letter) == std::string_view::npos)
        return false;
    }
  return true;
}

// True when every letter has a bit of its own, none is OPT_INVALID, a
// driver bit stands only for the driver's meaning in a tool that has it,
// every form is one of the tool's letters (or its default form), and only a
// converter's forms gather inputs.
consteval bool options_fit_driver(const ToolDescriptor& tool) {
  if (!letters_have_bits_of_their_own(tool.options)) return false;
  for (const OptionLetter& option : tool.options) {
    if (option.letter == '\0') continue;
    const uint16_t bit = option.bit;
    const bool reads_and_writes = (tool.flags & TOOL_READS_INPUT) && (tool.flags & TOOL_WRITES_OUTPUT);
    if (bit == OPT_EACH_INPUT && !reads_and_writes) return false;
    if (bit == OPT_TITLE && !(tool.flags & TOOL_HAS_START)) return false;
    if (bit == OPT_CALL_OUTPUT_END && !(tool.flags & TOOL_HAS_OUTPUT_END)) return false;
  }
  for (const OutputForm& form : tool.output_forms) {
    if (form.letter == '\0') {
      if (form.extension != tool.default_extension) return false;
      continue;
    }
    if (letter_bit(tool, form.letter) == 0 || form.extension.empty()) return false;
    // Several inputs gathered into one output: a converter's, and at least two.
    if (form.gathers != 0 && (form.gathers < 2 || !has(tool.flags, TOOL_READS_INPUT | TOOL_WRITES_OUTPUT)))
      return false;
    for (char refused : form.refuses)
      if (letter_bit(tool, refused) == 0) return false;
  }
  if (!output_forms_exclude_each_other(tool.output_forms)) return false;
  return !(tool.flags & TOOL_ONE_PER_INPUT);
}

// Runs the tool over the command line and ends the program.
[[noreturn]] void run_tool(const ToolDescriptor& tool, int argc, char** argv);

// A program's main: runs the tool, then its on_run_end, and returns the
// status the program ends with.
int run_tool_program(const ToolDescriptor& tool, int argc, char** argv);

template <const ToolDescriptor& tool>
int tool_main(int argc, char** argv) {
  static_assert(options_fit_driver(tool), "an option bit of this tool collides with another");
  static_assert(!tool.help.empty(), "a program answers --help");
  return run_tool_program(tool, argc, argv);
}

// The running tool and its first argument, for fatal_error.
const ToolDescriptor* running_tool();
const char* first_argument();
// The path of the input file that a converter's process_file is reading; ""
// when none is.
const char* input_being_read();
// The path of the output this run last made whole; "" when none.
const char* output_written();

// True when path names the output being finished (or its place, while it
// is not there yet) or a file that one of the run's input arguments
// matches, whatever its name: a tool that sends an output on to a file of
// its own choosing never sends it into one of these.
bool is_file_of_run(const char* path);

void print_banner(const ToolDescriptor& tool);
void print_usage(const ToolDescriptor& tool);
uint16_t parse_options(const ToolDescriptor& tool, const char* arg);

// Location names, in the order the driver matches them.
constexpr std::array<const char*, 6> LOCATION_NAMES = {"CH1", "CH2", "REF1", "REF2", "REF3", "REF4"};
