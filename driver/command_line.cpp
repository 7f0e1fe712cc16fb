#include "driver/command_line.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "driver/errors.h"
#include "platform/files.h"

namespace {

// The output argument that stands for the standard output, as for the tools
// these programs run beside.
constexpr std::string_view STANDARD_OUTPUT_ARGUMENT = "-";

bool starts_with_ignoring_case(const char* text, const char* prefix) {
  std::size_t n = std::strlen(prefix);
  return std::strlen(text) >= n && equal_ignoring_case(std::string_view(text, n), prefix);
}

const char* match_location(const CommandLine& cl) {
  if (!(cl.flags & (TOOL_ANY_LOCATION | TOOL_REF_LOCATION))) return "";
  std::size_t first = (cl.flags & TOOL_ANY_LOCATION) ? 0 : 2;
  for (std::size_t i = first; i < LOCATION_NAMES.size(); ++i)
    if (starts_with_ignoring_case(cl.location, LOCATION_NAMES[i])) return LOCATION_NAMES[i];
  fatal_error(E_INVALID_LOCATION, cl.location);
}

bool asks_for(const ToolDescriptor& tool, const CommandLine& cl, const OutputForm& form) {
  return form.letter != '\0' && (cl.options & letter_bit(tool, form.letter));
}

// An output argument of its own that ends in a form's extension asks for
// that form as its letter does.
void add_form_of_output_name(const ToolDescriptor& tool, CommandLine& cl) {
  const bool separate_output = (cl.flags & TOOL_WRITES_OUTPUT) && cl.argc - 1 > cl.first_input;
  for (const OutputForm& form : tool.output_forms)
    if (form.letter != '\0' && separate_output && ends_with_ignoring_case(cl.argv[cl.argc - 1], form.extension))
      cl.options |= letter_bit(tool, form.letter);
}

// A form given with a letter it refuses is an invalid option.
void refuse_letters_of_form(const ToolDescriptor& tool, const CommandLine& cl) {
  for (const OutputForm& form : tool.output_forms) {
    if (!asks_for(tool, cl, form)) continue;
    for (char refused : form.refuses)
      if (cl.options & letter_bit(tool, refused)) fatal_error(E_INVALID_OPTION, "");
  }
}

int form_input_args(const ToolDescriptor& tool, const OutputForm& form) {
  return form.gathers > 0 ? form.gathers : tool.max_input_args;
}

// The most input arguments the run takes: with -a, or a form that gathers
// none, the tool's; else what every form asked for takes, so that two forms
// asked at once (which the form refuses next) are no more than one of them.
int input_args_max(const ToolDescriptor& tool, const CommandLine& cl) {
  if (cl.flags & TOOL_ONE_PER_INPUT) return tool.max_input_args;
  int most = 0;
  for (const OutputForm& form : tool.output_forms)
    if (asks_for(tool, cl, form))
      most = most == 0 ? form_input_args(tool, form) : std::min(most, form_input_args(tool, form));
  return most > 0 ? most : tool.max_input_args;
}

// A title is cut, not refused. Control characters are dropped: the plot
// writes the title as a label, which a control character would end early
// (ETX) and follow with plotter commands of the user's.
void copy_title(const char* text, Path& title) {
  std::size_t n = 0;
  for (const char* c = text; *c != '\0' && n < MAX_PATH_TEXT; ++c)
    if (!std::iscntrl(static_cast<unsigned char>(*c))) title[n++] = *c;
  title[n] = '\0';
}

// Where the file arguments begin, after the options and the location or the
// title; the arguments up to last are enough for what comes before.
int first_file_argument(uint16_t flags, uint16_t options, int last) {
  int p = options ? 2 : 1;
  if (flags & (TOOL_ANY_LOCATION | TOOL_REF_LOCATION)) return p == last ? p : p + 1;
  if ((flags & TOOL_HAS_START) && (options & OPT_TITLE)) return p + 1;
  return p;
}

uint16_t run_flags(const ToolDescriptor& tool, uint16_t options) {
  uint16_t flags = tool.flags;
  if (has(flags, TOOL_READS_INPUT | TOOL_WRITES_OUTPUT) && (options & OPT_EACH_INPUT)) flags |= TOOL_ONE_PER_INPUT;
  return flags;
}

bool is_standard_output_argument(const char* argument) {
  return argument == STANDARD_OUTPUT_ARGUMENT || plat::names_standard_output(argument);
}

}  // namespace

std::string_view output_extension(const ToolDescriptor& tool, const CommandLine& cl) {
  for (const OutputForm& form : tool.output_forms)
    if (asks_for(tool, cl, form)) return form.extension;
  return tool.default_extension;
}

bool gathers_input_arguments(const ToolDescriptor& tool, const CommandLine& cl) {
  return input_args_max(tool, cl) > tool.max_input_args;
}

bool argument_names_output(uint16_t flags, int first_input, int last) {
  bool separate = last > first_input;
  return (flags & TOOL_WRITES_OUTPUT) && !(flags & TOOL_ONE_PER_INPUT) && (separate || !(flags & TOOL_READS_INPUT));
}

bool calls_output_end(const CommandLine& cl) {
  return has(cl.flags, TOOL_HAS_OUTPUT_END) && (cl.options & OPT_CALL_OUTPUT_END);
}

bool writes_standard_output(const ToolDescriptor& tool, int argc, char** argv) {
  const int last = argc - 1;
  if (last < 1 || !(tool.flags & TOOL_WRITES_OUTPUT)) return false;
  const uint16_t options = parse_options(tool, argv[1]);
  if (options & OPT_INVALID) return false;
  const int first = first_file_argument(tool.flags, options, last);
  return first <= last && argument_names_output(run_flags(tool, options), first, last) &&
         is_standard_output_argument(argv[last]);
}

CommandLine parse_command_line(const ToolDescriptor& tool, int argc, char** argv) {
  CommandLine cl{argc, argv, tool.flags, 0, 0, 0, {}, ""};
  int last = argc - 1;  // arguments are counted from 1
  if (last < 1) fatal_error(E_MISSING_INPUT, "");
  cl.options = parse_options(tool, argv[1]);
  if (cl.options & OPT_INVALID) fatal_error(E_INVALID_OPTION, argv[1]);

  int p = cl.options ? 2 : 1;
  if (cl.flags & (TOOL_ANY_LOCATION | TOOL_REF_LOCATION)) {
    if (last < p) fatal_error(E_MISSING_INPUT, "");
    cl.location = argv[p];
  } else if ((cl.flags & TOOL_HAS_START) && (cl.options & OPT_TITLE)) {
    if (last < p + 1) fatal_error(E_MISSING_INPUT, "");
    copy_title(argv[p], cl.title);
  } else {
    if (last < p) fatal_error(E_MISSING_INPUT, "");
  }
  cl.first_input = first_file_argument(cl.flags, cl.options, last);
  cl.last_input = (cl.flags & TOOL_WRITES_OUTPUT) ? last - 1 : last;
  if (cl.last_input < cl.first_input) cl.last_input = cl.first_input;
  cl.flags = run_flags(tool, cl.options);
  add_form_of_output_name(tool, cl);
  if (cl.last_input - cl.first_input + 1 > input_args_max(tool, cl)) fatal_error(E_TOO_MANY_PARAMETERS, "");
  refuse_letters_of_form(tool, cl);
  cl.location = match_location(cl);
  return cl;
}

bool standard_output_left_unused(const CommandLine& cl) {
  return has(cl.flags, TOOL_ONE_PER_INPUT) && cl.argc - 1 > cl.first_input &&
         is_standard_output_argument(cl.argv[cl.argc - 1]);
}

bool to_standard_output(const CommandLine& cl) {
  return argument_names_output(cl.flags, cl.first_input, cl.argc - 1) &&
         is_standard_output_argument(cl.argv[cl.argc - 1]);
}

uint16_t parse_options(const ToolDescriptor& tool, const char* arg) {
  if (arg[0] != '-') return 0;
  uint16_t word = 0;
  for (const char* p = arg + 1; *p; ++p) {
    const uint16_t bit = letter_bit(tool, *p);
    // An unknown letter throws away what was found so far; later letters
    // add their bits again, but the invalid bit stays.
    if (bit == 0)
      word = OPT_INVALID;
    else
      word = static_cast<uint16_t>(word | bit);
  }
  return word;
}
