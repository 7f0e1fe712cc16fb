#include "driver/file_names.h"

#include <cstdio>
#include <cstring>

#include "driver/errors.h"

namespace {

constexpr std::string_view INPUT_EXTENSION = ".wfm";
// What follows the name of an output that would be a waveform file: most
// often the last match of a pattern that the shell expanded.
constexpr const char* WAVEFORM_OUTPUT_HINT = "%s (a waveform file; quote a pattern: %.*s -a '*%.*s')";
constexpr std::size_t HINT_TEXT_MAX = 64;  // the hint and the tool's name

// A directory as the output: the argument ends in a separator, or names one.
bool names_directory(const char* argument, const PathParts& o) {
  return (o.base[0] == '\0' && o.ext[0] == '\0' && o.dir[0] != '\0') || plat::is_directory(argument);
}

}  // namespace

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

namespace {

template <typename Test>
bool any_input(const CommandLine& cl, Test is_it) {
  if (!(cl.flags & TOOL_READS_INPUT)) return false;
  for (int i = cl.first_input; i <= cl.last_input; ++i) {
    for (InputMatches matches(cl.argv[i]); matches.found; matches.next()) {
      Path input_path;
      if (matches.path(input_path) && is_it(input_path.data())) return true;
    }
  }
  return false;
}

}  // namespace

bool is_input_of_run(const CommandLine& cl, const char* path) {
  return any_input(cl, [path](const char* input) { return plat::same_file(path, input); });
}

bool standard_output_is_input(const CommandLine& cl) { return any_input(cl, plat::standard_output_is); }
