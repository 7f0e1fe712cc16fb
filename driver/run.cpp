// The run: the driver's fixed order over the command line, every input it
// matches and every output, with the tool's hooks at their points, and the
// answers every tool gives the same way (banner, usage line).
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "driver/command_line.h"
#include "driver/errors.h"
#include "driver/file_names.h"
#include "driver/help.h"
#include "driver/output_file.h"
#include "driver/tool.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

constexpr int ONE_PER_INPUT_LIMIT = 10;
// Why an output that names one of the run's inputs is refused.
constexpr const char* INPUT_AS_OUTPUT = "one of the input files of this run";
// Said when -a is given "-" for its output argument, which names no directory.
constexpr const char* STANDARD_OUTPUT_UNUSED =
    "-: with -a each output is a file of its own, in the current directory; the standard output is not used\n";
// Why an output argument that is the empty text is refused: the output's
// name would be the default extension alone, a hidden file.
constexpr const char* EMPTY_OUTPUT_NAME = "an empty name names no file";
constexpr const char* SETTINGS_AS_OUTPUT = "the settings file of this run";
// Why an output is refused that an earlier input of the run (with -a, two
// inputs that differ only in their extension) has already been written to.
constexpr char EARLIER_OUTPUT[] = "already written from %s in this run";

const ToolDescriptor* current_tool = nullptr;
const char* current_first_argument = "";
const char* current_input = "";

// The input being read while it is handed to process_file.
struct ReadingInput {
  explicit ReadingInput(const char* path) { current_input = path; }
  ~ReadingInput() { current_input = ""; }
};

struct MadeOutput {
  Path path;
  Path from;  // the input it was written from
};

struct RunState {
  const ToolDescriptor& tool;
  const CommandLine& cl;
  int limit;
  int per_argument;  // inputs taken of one input argument
  int left_out = 0;  // matches past the limit, in one-output-per-input mode
  int count = 0;
  plat::OwnedTextFile output{};
  bool output_opened = false;
  Path output_path{};  // of the open output
  Path output_from{};  // the input the open output is written from (its first)
  // The outputs made whole so far: one per input with -a.
  std::array<MadeOutput, ONE_PER_INPUT_LIMIT> made{};
  std::size_t made_count = 0;
};

// The output last made whole, for a tool that tells where it went.
Path written_output{};

// The run under way, for is_file_of_run.
const RunState* current_run = nullptr;

struct CurrentRun {
  explicit CurrentRun(const RunState& run) { current_run = &run; }
  ~CurrentRun() { current_run = nullptr; }
};

// The output takes its name only once it is whole; when a write failed the
// run ends, and the file of that name stays as it was.
void commit_output(RunState& run) {
  commit_output_file(run.output.get(), run.output_path.data());
  written_output = run.output_path;
  if (run.made_count < run.made.size()) run.made[run.made_count++] = {run.output_path, run.output_from};
}

// The end hook sees the output committed, read back through the open file.
void end_output(RunState& run) {
  if (run.tool.on_output_before_commit) run.tool.on_output_before_commit(run.output.get(), run.cl.options);
  commit_output(run);
  if (calls_output_end(run.cl) && run.tool.on_output_end) run.tool.on_output_end(run.output.get());
  run.output.reset();
  run.output_path[0] = '\0';
}

// The output path for an input, named after the input's name and extension.
void output_path_for(const RunState& run, const char* input_path, Path& output_path) {
  PathParts input_parts;
  split_path(input_path, input_parts);
  Path input_name;
  join_path("", "", input_parts.base.data(), input_parts.ext.data(), input_name);
  name_output(run.tool, run.cl, input_name.data(), output_path);
}

// Never convert a file onto itself, by whatever name.
bool is_own_output(const RunState& run, const char* input_path, const Path& output_path) {
  return output_path[0] != '\0' && !to_standard_output(run.cl) && plat::same_file(input_path, output_path.data());
}

// One file by either name, or one place where a file made by either name
// would stand.
bool one_file_or_place(const char* a, const char* b) { return plat::same_file(a, b) || plat::same_place(a, b); }

bool is_settings_file(const ToolDescriptor& tool, const char* path) {
  return tool.settings_file && one_file_or_place(path, tool.settings_file());
}

// An output of this run that is made whole is not written over by a later
// one: that would lose it. It is no input either, though the input's
// pattern may match it now.
void refuse_earlier_output(const RunState& run, const Path& output_path) {
  for (std::size_t i = 0; i < run.made_count; ++i) {
    const MadeOutput& made = run.made[i];
    if (!one_file_or_place(output_path.data(), made.path.data())) continue;
    std::array<char, PATH_SIZE + sizeof EARLIER_OUTPUT> reason;  // the input's path in the text
    std::snprintf(reason.data(), reason.size(), EARLIER_OUTPUT, made.from.data());
    fatal_file_error(E_OUTPUT_OPEN, output_path.data(), reason.data());
  }
}

void open_output(RunState& run, const Path& output_path) {
  const bool standard_output = to_standard_output(run.cl);
  if (!standard_output) refuse_earlier_output(run, output_path);
  // With -a the output argument gives only a directory: empty, the current one.
  if (has(run.cl.flags, TOOL_WRITES_OUTPUT) && !has(run.cl.flags, TOOL_ONE_PER_INPUT) &&
      run.cl.argv[run.cl.argc - 1][0] == '\0')
    fatal_file_error(E_OUTPUT_OPEN, "", EMPTY_OUTPUT_NAME);
  // An input passed over as its own output is still one the run reads: no
  // output of the run takes its place, whatever its name, nor is it written
  // as the standard output the shell opened on it.
  if (standard_output ? standard_output_is_input(run.cl) : is_input_of_run(run.cl, output_path.data()))
    fatal_file_error(E_OUTPUT_OPEN, output_path.data(), INPUT_AS_OUTPUT);
  // The settings file is read on after the output is begun (plotwave -p
  // reads PLOTTER= at its end), and by the next run.
  if (!standard_output && is_settings_file(run.tool, output_path.data()))
    fatal_file_error(E_OUTPUT_OPEN, output_path.data(), SETTINGS_AS_OUTPUT);
  // A device or FIFO keeps nothing to read back, as the standard output
  // does not: the end hook would have nothing to send.
  if (calls_output_end(run.cl) && run.tool.output_end_needs_file && plat::is_device(output_path.data()))
    fatal_file_error(E_OUTPUT_OPEN, output_path.data(), run.tool.output_end_needs_file);
  run.output = create_output(output_path.data(), standard_output);
  run.output_opened = true;
  run.output_path = output_path;
}

// The first input of an output opens it (for a tool that writes one) and
// begins it.
void begin_output(RunState& run, const Path& output_path) {
  if (run.cl.flags & TOOL_WRITES_OUTPUT) open_output(run, output_path);
  if (run.tool.on_output_begin) run.tool.on_output_begin(run.output.get(), run.cl.options, run.cl.title.data());
}

void convert_input(RunState& run, const char* input_path, int index) {
  const CommandLine& cl = run.cl;
  plat::OwnedTextFile input;
  if (cl.flags & TOOL_READS_INPUT) {
    input.reset(plat::text_open_read(input_path));
    if (!input) fatal_file_error(E_INPUT_OPEN, input_path, plat::open_error());
  }
  // A converter's messages about an input's content name the file.
  ReadingInput reading(has(cl.flags, TOOL_READS_INPUT | TOOL_WRITES_OUTPUT) ? input_path : "");
  run.tool.process_file({input.get(), run.output.get(), cl.options, cl.location, index});
}

void process_one(RunState& run, const char* input_path) {
  const bool one_per_input = run.cl.flags & TOOL_ONE_PER_INPUT;
  Path output_path;
  output_path_for(run, input_path, output_path);
  if (is_own_output(run, input_path, output_path)) return;
  if (run.count == 0 || one_per_input) {
    copy_path(input_path, run.output_from);
    begin_output(run, output_path);
  }
  convert_input(run, input_path, one_per_input ? 0 : run.count);
  ++run.count;
  if (one_per_input) end_output(run);
}

// Matches past the limit are counted where the limit cuts a set of inputs:
// -a, or a tool that gathers several inputs into one output. A tool of one
// input per run takes the first match of its pattern, and that is all.
bool counts_left_out(const RunState& run) { return (run.cl.flags & TOOL_ONE_PER_INPUT) || run.tool.max_files > 1; }

void run_inputs(RunState& run) {
  const CommandLine& cl = run.cl;
  for (int i = cl.first_input; i <= cl.last_input; ++i) {
    if (!(cl.flags & TOOL_READS_INPUT)) {
      if (run.count < run.limit) process_one(run, "");
      continue;
    }
    InputMatches matches(cl.argv[i]);
    const int before = run.count;
    while (matches.found && run.count < run.limit && run.count - before < run.per_argument) {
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

const ToolDescriptor* running_tool() { return current_tool; }
const char* first_argument() { return current_first_argument; }
const char* input_being_read() { return current_input; }
const char* output_written() { return written_output.data(); }

bool is_file_of_run(const char* path) {
  if (current_run == nullptr || path[0] == '\0') return false;
  const RunState& run = *current_run;
  // The output by its place too: a file made there now would be replaced.
  const char* output = run.output_path.data();
  if (output[0] != '\0' && one_file_or_place(path, output)) return true;
  return is_input_of_run(run.cl, path);
}

void run_tool(const ToolDescriptor& tool, int argc, char** argv) {
  answer_help_or_version(
      {tool.banner, tool.usage, tool.help, tool.option_heading, &tool.options, tool.help_after_options}, argc, argv);
  current_tool = &tool;
  current_first_argument = argc > 1 ? argv[1] : "";
  // The standard output then carries the data alone.
  if (writes_standard_output(tool, argc, argv)) plat::out_to_error_stream();
  print_banner(tool);
  plat::out_write(VERSION_LINE);

  CommandLine cl = parse_command_line(tool, argc, argv);
  if (to_standard_output(cl) && calls_output_end(cl) && tool.output_end_needs_file)
    fatal_file_error(E_OUTPUT_OPEN, cl.argv[argc - 1], tool.output_end_needs_file);
  refuse_waveform_output(tool, cl);
  check_inputs(cl);
  if (standard_output_left_unused(cl)) plat::err_write(STANDARD_OUTPUT_UNUSED);
  int limit = (cl.flags & TOOL_ONE_PER_INPUT) ? ONE_PER_INPUT_LIMIT : tool.max_files;
  int per_argument = limit;
  if (gathers_input_arguments(tool, cl)) {
    per_argument = tool.max_files;
    limit = tool.max_files * (cl.last_input - cl.first_input + 1);
  }
  if ((cl.flags & TOOL_HAS_START) && tool.on_start) tool.on_start();

  RunState run{tool, cl, limit, per_argument};
  CurrentRun current(run);
  run_inputs(run);
  if ((cl.flags & TOOL_WRITES_OUTPUT) && !(cl.flags & TOOL_ONE_PER_INPUT) && run.output_opened) end_output(run);
  plat::exit_process(0);
}

int run_tool_program(const ToolDescriptor& tool, int argc, char** argv) {
  const int status = plat::run_process([&] { run_tool(tool, argc, argv); });
  return tool.on_run_end ? tool.on_run_end(status) : status;
}
