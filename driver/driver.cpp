// The tool driver: parses the command line, checks it in a fixed order,
// names and opens every file, calls the tool's hooks at fixed points, and
// gives the answers every tool gives the same way (banner, usage line,
// option letters).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "driver/errors.h"
#include "driver/help.h"
#include "driver/paths.h"
#include "driver/tool.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

constexpr std::string_view INPUT_EXTENSION = ".wfm";
constexpr int ONE_PER_INPUT_LIMIT = 10;
// What follows the name of an output that would be a waveform file: most
// often the last match of a pattern that the shell expanded.
constexpr const char* WAVEFORM_OUTPUT_HINT = "%s (a waveform file; quote a pattern: %.*s -a '*%.*s')";
constexpr std::size_t HINT_TEXT_MAX = 64;    // the hint and the tool's name
// Why an output that names one of the run's inputs is refused.
constexpr const char* INPUT_AS_OUTPUT = "one of the input files of this run";

// The output argument that stands for the standard output, as for the tools
// these programs run beside.
constexpr std::string_view STANDARD_OUTPUT_ARGUMENT = "-";
// Why plotwave -p cannot write its plot to the standard output.
constexpr const char* PLOTTER_NEEDS_FILE = "the plotter is sent the plot from its file; name one";

const ToolDescriptor* current_tool = nullptr;
const char* current_first_argument = "";
const char* current_input = "";

// The input being read while it is handed to process_file.
struct ReadingInput {
  explicit ReadingInput(const char* path) { current_input = path; }
  ~ReadingInput() { current_input = ""; }
};

using Path = std::array<char, PATH_SIZE>;

// The output last made whole, for a tool that tells where it went.
Path written_output{};

// The command line once it has been taken apart.
struct CommandLine {
  int argc;
  char** argv;
  uint16_t flags;
  uint16_t options;
  int first_input;  // the first file argument
  int last_input;   // the last input argument
  Path title;
  const char* location;
};

struct InputSearch {
  plat::FindState* state = nullptr;
  char name[plat::FIND_NAME_MAX + 1] = {};
  ~InputSearch() {
    if (state) plat::find_close(state);
  }
};

bool has(uint16_t word, uint16_t bits) { return (word & bits) == bits; }

bool starts_with_ignoring_case(const char* text, const char* prefix) {
  std::size_t n = std::strlen(prefix);
  return std::strlen(text) >= n && equal_ignoring_case(std::string_view(text, n), prefix);
}

// The completed argument: ".wfm" added when it matches nothing and has no
// extension. Starts the search; false when nothing matches.
bool complete_and_search(const char* argument, Path& completed, InputSearch& search) {
  if (!copy_path(argument, completed)) return false;
  search.state = plat::find_first(completed.data(), search.name);
  if (search.state) return true;
  PathParts parts;
  split_path(completed.data(), parts);
  if (parts.ext[0] != '\0') return false;
  // Too long once completed: completed is left empty.
  if (!join_path(parts.drive.data(), parts.dir.data(), parts.base.data(), INPUT_EXTENSION, completed)) return false;
  search.state = plat::find_first(completed.data(), search.name);
  return search.state != nullptr;
}

// The files one input argument matches, one after the other.
struct InputMatches {
  Path completed;
  InputSearch search;
  PathParts parts;
  bool found;

  explicit InputMatches(const char* argument) : found(complete_and_search(argument, completed, search)) {
    split_path(completed.data(), parts);
  }
  // The current match with the argument's drive and directory; false when
  // it does not fit a path.
  bool path(Path& input_path) const {
    return join_path(parts.drive.data(), parts.dir.data(), search.name, "", input_path);
  }
  void next() { found = plat::find_next(search.state, search.name); }
};

const char* match_location(const CommandLine& cl) {
  if (!(cl.flags & (TOOL_ANY_LOCATION | TOOL_REF_LOCATION))) return "";
  std::size_t first = (cl.flags & TOOL_ANY_LOCATION) ? 0 : 2;
  for (std::size_t i = first; i < LOCATION_NAMES.size(); ++i)
    if (starts_with_ignoring_case(cl.location, LOCATION_NAMES[i])) return LOCATION_NAMES[i];
  fatal_error(E_INVALID_LOCATION, cl.location);
}

bool ends_with_ignoring_case(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && equal_ignoring_case(text.substr(text.size() - end.size()), end);
}

bool asks_for(const ToolDescriptor& tool, const CommandLine& cl, const OutputForm& form) {
  return form.letter != '\0' && (cl.options & letter_bit(tool, form.letter));
}

// An output argument of its own that ends in a form's extension asks for
// that form as its letter does; a form given with a letter it refuses is an
// invalid option.
void choose_output_form(const ToolDescriptor& tool, CommandLine& cl) {
  const bool separate_output = (cl.flags & TOOL_WRITES_OUTPUT) && cl.argc - 1 > cl.first_input;
  for (const OutputForm& form : tool.output_forms)
    if (form.letter != '\0' && separate_output && ends_with_ignoring_case(cl.argv[cl.argc - 1], form.extension))
      cl.options |= letter_bit(tool, form.letter);
  for (const OutputForm& form : tool.output_forms) {
    if (!asks_for(tool, cl, form)) continue;
    for (char refused : form.refuses)
      if (cl.options & letter_bit(tool, refused)) fatal_error(E_INVALID_OPTION, "");
  }
}

std::string_view output_extension(const ToolDescriptor& tool, const CommandLine& cl) {
  for (const OutputForm& form : tool.output_forms)
    if (asks_for(tool, cl, form)) return form.extension;
  return tool.default_extension;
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

// A converter's output never takes the name of a waveform file: it would
// overwrite one. Refused before any file is opened.
void refuse_waveform_output(const ToolDescriptor& tool, const CommandLine& cl) {
  if (!has(cl.flags, TOOL_READS_INPUT | TOOL_WRITES_OUTPUT) || (cl.flags & TOOL_ONE_PER_INPUT)) return;
  if (cl.argc - 1 <= cl.first_input) return;  // the one file argument is also the input
  const char* argument = cl.argv[cl.argc - 1];
  // A longer name is refused as any overlong output path is.
  if (std::strlen(argument) > MAX_PATH_TEXT || !ends_with_ignoring_case(argument, INPUT_EXTENSION)) return;
  std::array<char, PATH_SIZE + HINT_TEXT_MAX> detail;
  std::snprintf(detail.data(), detail.size(), WAVEFORM_OUTPUT_HINT, argument, static_cast<int>(tool.name.size()),
                tool.name.data(), static_cast<int>(INPUT_EXTENSION.size()), INPUT_EXTENSION.data());
  fatal_error(E_OUTPUT_OPEN, detail.data());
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

// The output argument names the output itself, not a directory and base name
// for outputs named after their inputs.
bool argument_names_output(uint16_t flags, int first_input, int last) {
  bool separate = last > first_input;
  return (flags & TOOL_WRITES_OUTPUT) && !(flags & TOOL_ONE_PER_INPUT) && (separate || !(flags & TOOL_READS_INPUT));
}

bool is_standard_output_argument(const char* argument) {
  return argument == STANDARD_OUTPUT_ARGUMENT || plat::names_standard_output(argument);
}

// Known before the banner, which then goes to the error stream: a command
// line whose faults end it before anything is written counts as writing a
// file.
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
  if (cl.last_input - cl.first_input + 1 > tool.max_input_args) fatal_error(E_TOO_MANY_PARAMETERS, "");
  cl.flags = run_flags(tool, cl.options);
  choose_output_form(tool, cl);
  cl.location = match_location(cl);
  return cl;
}

[[noreturn]] void too_long(int16_t code, const char* path) {
  std::array<char, 40> reason;
  std::snprintf(reason.data(), reason.size(), "path longer than %zu characters", MAX_PATH_TEXT);
  fatal_file_error(code, path, reason.data());
}

void check_inputs(const CommandLine& cl) {
  if (!(cl.flags & TOOL_READS_INPUT)) return;
  for (int i = cl.first_input; i <= cl.last_input; ++i) {
    Path completed;
    InputSearch search;
    if (complete_and_search(cl.argv[i], completed, search)) continue;
    if (completed[0] == '\0') too_long(E_INPUT_OPEN, cl.argv[i]);
    if (std::strpbrk(completed.data(), "*?")) fatal_file_error(E_INPUT_OPEN, completed.data(), "no file matches");
    plat::explain_missing_input(completed.data());
    fatal_file_error(E_INPUT_OPEN, completed.data(), plat::open_error());
  }
}

bool to_standard_output(const CommandLine& cl) {
  return argument_names_output(cl.flags, cl.first_input, cl.argc - 1) && is_standard_output_argument(cl.argv[cl.argc - 1]);
}

// A directory as the output: the argument ends in a separator, or names one.
bool names_directory(const char* argument, const PathParts& o) {
  return (o.base[0] == '\0' && o.ext[0] == '\0' && o.dir[0] != '\0') || plat::is_directory(argument);
}

// The output path for the current input (empty for a tool without output).
// The input's name is empty for a tool without input files: an output named
// after it takes the location's name.
void name_output(const ToolDescriptor& tool, const CommandLine& cl, const char* input_name, Path& out) {
  out[0] = '\0';
  if (!(cl.flags & TOOL_WRITES_OUTPUT)) return;
  const char* argument = cl.argv[cl.argc - 1];
  if (to_standard_output(cl)) {
    copy_path(argument, out);
    return;
  }
  PathParts o;
  if (!split_path(argument, o)) too_long(E_OUTPUT_OPEN, argument);
  bool separate = cl.argc - 1 > cl.first_input;
  const std::string_view extension = output_extension(tool, cl);
  PathParts in;
  split_path(input_name[0] != '\0' ? input_name : cl.location, in);
  bool joined;
  if (argument_names_output(cl.flags, cl.first_input, cl.argc - 1) && names_directory(argument, o)) {
    // In that directory, named as -a names an output.
    Path dir;
    join_path("", o.dir.data(), o.base.data(), o.ext.data(), dir);
    joined = join_path(o.drive.data(), dir.data(), in.base.data(), extension, out);
  } else if (cl.flags & TOOL_ONE_PER_INPUT) {
    joined = separate ? join_path(o.drive.data(), o.dir.data(), in.base.data(), extension, out)
                      : join_path("", "", in.base.data(), extension, out);
  } else if (!separate && (cl.flags & TOOL_READS_INPUT)) {
    joined = join_path("", "", o.base.data(), extension, out);
  } else {
    // A device, FIFO or terminal, or any name under the devices' directory,
    // is written as it is named.
    bool own_extension = o.ext[0] != '\0' || plat::is_device(argument) || plat::in_device_directory(argument);
    std::string_view ext = own_extension ? std::string_view(o.ext.data()) : extension;
    joined = join_path(o.drive.data(), o.dir.data(), o.base.data(), ext, out);
  }
  if (!joined) too_long(E_OUTPUT_OPEN, argument);
}

// True when path names a file that one of the input arguments matches,
// by identity: through links, hard links and other spellings.
bool is_input_of_run(const CommandLine& cl, const char* path) {
  if (!(cl.flags & TOOL_READS_INPUT)) return false;
  for (int i = cl.first_input; i <= cl.last_input; ++i) {
    for (InputMatches matches(cl.argv[i]); matches.found; matches.next()) {
      Path input_path;
      if (matches.path(input_path) && plat::same_file(path, input_path.data())) return true;
    }
  }
  return false;
}

struct RunState {
  const ToolDescriptor& tool;
  const CommandLine& cl;
  int limit;
  int left_out = 0;  // matches past the limit, in one-output-per-input mode
  int count = 0;
  plat::OwnedTextFile output{};
  bool output_opened = false;
  Path output_path{};  // of the open output
};

// The run under way, for is_file_of_run.
const RunState* current_run = nullptr;

struct CurrentRun {
  explicit CurrentRun(const RunState& run) { current_run = &run; }
  ~CurrentRun() { current_run = nullptr; }
};

// The output takes its name only once it is whole; when a write failed the
// run ends, and the file of that name stays as it was.
void commit_output(RunState& run) {
  if (plat::text_commit(run.output.get())) {
    written_output = run.output_path;
    return;
  }
  fatal_file_error(E_OUTPUT_WRITE, run.output_path.data(), plat::text_error(run.output.get()));
}

// The end hook sees the output committed, read back through the open file.
void end_output(RunState& run) {
  if (run.tool.on_output_finish) run.tool.on_output_finish(run.output.get(), run.cl.options);
  commit_output(run);
  if (has(run.cl.flags, TOOL_HAS_OUTPUT_END) && (run.cl.options & OPT_OUTPUT_END) && run.tool.on_output_end)
    run.tool.on_output_end(run.output.get());
  run.output.reset();
  run.output_path[0] = '\0';
}

void process_one(RunState& run, const char* input_path) {
  const ToolDescriptor& tool = run.tool;
  const CommandLine& cl = run.cl;
  bool one_per_input = cl.flags & TOOL_ONE_PER_INPUT;

  Path output_path;
  PathParts input_parts;
  split_path(input_path, input_parts);
  Path input_name;
  join_path("", "", input_parts.base.data(), input_parts.ext.data(), input_name);
  name_output(tool, cl, input_name.data(), output_path);
  // Never convert a file onto itself, by whatever name.
  const bool standard_output = to_standard_output(cl);
  if (output_path[0] != '\0' && !standard_output && plat::same_file(input_path, output_path.data())) return;

  if (run.count == 0 || one_per_input) {
    if (cl.flags & TOOL_WRITES_OUTPUT) {
      // An input passed over as the output above is still one the run
      // reads: no output of the run takes its place, whatever its name.
      if (!standard_output && is_input_of_run(cl, output_path.data()))
        fatal_file_error(E_OUTPUT_OPEN, output_path.data(), INPUT_AS_OUTPUT);
      run.output.reset(standard_output ? plat::text_create_standard_output() : plat::text_create(output_path.data()));
      if (!run.output)
        fatal_file_error(E_OUTPUT_OPEN, output_path.data(), plat::open_error(), plat::open_error_note());
      // A replacement that is refused already fails before the work.
      if (plat::text_failed(run.output.get()))
        fatal_file_error(E_OUTPUT_WRITE, output_path.data(), plat::text_error(run.output.get()));
      run.output_opened = true;
      run.output_path = output_path;
    }
    if (tool.on_output_begin) tool.on_output_begin(run.output.get(), cl.options, cl.title.data());
  }
  plat::OwnedTextFile input;
  if (cl.flags & TOOL_READS_INPUT) {
    input.reset(plat::text_open_read(input_path));
    if (!input) fatal_file_error(E_INPUT_OPEN, input_path, plat::open_error());
  }
  int index = one_per_input ? 0 : run.count;
  {
    // A converter's messages about an input's content name the file.
    ReadingInput reading(has(cl.flags, TOOL_READS_INPUT | TOOL_WRITES_OUTPUT) ? input_path : "");
    tool.process_file({input.get(), run.output.get(), cl.options, cl.location, index});
  }
  ++run.count;
  input.reset();
  if (one_per_input) end_output(run);
}

// Matches past the limit are counted where the limit cuts a set of inputs:
// -a, or a tool that gathers several inputs into one output. A tool of one
// input per run takes the first match of its pattern, and that is all.
bool counts_left_out(const RunState& run) {
  return (run.cl.flags & TOOL_ONE_PER_INPUT) || run.tool.max_files > 1;
}

void run_inputs(RunState& run) {
  const CommandLine& cl = run.cl;
  for (int i = cl.first_input; i <= cl.last_input; ++i) {
    if (!(cl.flags & TOOL_READS_INPUT)) {
      if (run.count < run.limit) process_one(run, "");
      continue;
    }
    InputMatches matches(cl.argv[i]);
    while (matches.found && run.count < run.limit) {
      Path input_path;
      if (!matches.path(input_path)) too_long(E_INPUT_OPEN, matches.search.name);
      process_one(run, input_path.data());
      matches.next();
    }
    if (counts_left_out(run))
      for (; matches.found; matches.next()) ++run.left_out;
  }
  // -a converts ONE_PER_INPUT_LIMIT files at most, and a tool that gathers
  // its inputs into one output takes max_files; the user is told how many
  // more there were, so that none is thought converted.
  if (run.left_out > 0) {
    std::array<char, 120> warning;
    if (cl.flags & TOOL_ONE_PER_INPUT)
      std::snprintf(warning.data(), warning.size(), "%d more matching files left out: -a converts %d at most\n",
                    run.left_out, ONE_PER_INPUT_LIMIT);
    else
      std::snprintf(warning.data(), warning.size(), "%d more matching files left out: %.*s takes %d at most\n",
                    run.left_out, static_cast<int>(run.tool.name.size()), run.tool.name.data(), run.limit);
    plat::err_write(warning.data());
  }
}

}  // namespace

void print_banner(const ToolDescriptor& tool) { plat::out_write(tool.banner); }

void print_usage(const ToolDescriptor& tool) {
  if (tool.usage_stream == UsageStream::error)
    plat::err_write(tool.usage);
  else
    plat::out_write(tool.usage);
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

const ToolDescriptor* running_tool() { return current_tool; }
const char* first_argument() { return current_first_argument; }
const char* input_being_read() { return current_input; }
const char* output_written() { return written_output.data(); }

bool is_file_of_run(const char* path) {
  if (current_run == nullptr || path[0] == '\0') return false;
  const RunState& run = *current_run;
  // The output by its place too: a file made there now would be replaced.
  const char* output = run.output_path.data();
  if (output[0] != '\0' && (plat::same_file(path, output) || plat::same_place(path, output))) return true;
  return is_input_of_run(run.cl, path);
}

void run_tool(const ToolDescriptor& tool, int argc, char** argv) {
  answer_help_or_version({tool.banner, tool.usage, tool.help}, argc, argv);
  current_tool = &tool;
  current_first_argument = argc > 1 ? argv[1] : "";
  // The standard output then carries the data alone.
  if (writes_standard_output(tool, argc, argv)) plat::out_to_error_stream();
  print_banner(tool);
  plat::out_write(VERSION_LINE);

  CommandLine cl = parse_command_line(tool, argc, argv);
  if (to_standard_output(cl) && has(cl.flags, TOOL_HAS_OUTPUT_END) && (cl.options & OPT_OUTPUT_END))
    fatal_file_error(E_OUTPUT_OPEN, cl.argv[argc - 1], PLOTTER_NEEDS_FILE);
  refuse_waveform_output(tool, cl);
  check_inputs(cl);
  int limit = (cl.flags & TOOL_ONE_PER_INPUT) ? ONE_PER_INPUT_LIMIT : tool.max_files;
  if ((cl.flags & TOOL_HAS_START) && tool.on_start) tool.on_start();

  RunState run{tool, cl, limit};
  CurrentRun current(run);
  run_inputs(run);
  if ((cl.flags & TOOL_WRITES_OUTPUT) && !(cl.flags & TOOL_ONE_PER_INPUT) && run.output_opened) end_output(run);
  plat::exit_process(0);
}

int run_tool_program(const ToolDescriptor& tool, int argc, char** argv) {
  const int status = plat::run_process([&] { run_tool(tool, argc, argv); });
  return tool.on_run_end ? tool.on_run_end(status) : status;
}
