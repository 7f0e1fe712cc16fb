// The files of a run by name: the inputs each argument matches (".wfm"
// added), their checks, and the name of each output.
#pragma once
#include <cstdint>

#include "driver/command_line.h"
#include "platform/files.h"

struct InputSearch {
  plat::FindState* state = nullptr;
  char name[plat::FIND_NAME_MAX + 1] = {};
  ~InputSearch() {
    if (state) plat::find_close(state);
  }
};

// The completed argument: ".wfm" added when it matches nothing and has no
// extension. Starts the search; false when nothing matches.
bool complete_and_search(const char* argument, Path& completed, InputSearch& search);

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

// A path too long for the driver's buffers ends the run with code.
[[noreturn]] void too_long(int16_t code, const char* path);

// A converter's output never takes the name of a waveform file: it would
// overwrite one. Refused before any file is opened.
void refuse_waveform_output(const ToolDescriptor& tool, const CommandLine& cl);

// Every input argument matches a file; the first that does not ends the run.
void check_inputs(const CommandLine& cl);

// The output path for the current input (empty for a tool without output).
// The input's name is empty for a tool without input files: an output named
// after it takes the location's name.
void name_output(const ToolDescriptor& tool, const CommandLine& cl, const char* input_name, Path& out);

// True when path names a file that one of the input arguments matches,
// by identity: through links, hard links and other spellings.
bool is_input_of_run(const CommandLine& cl, const char* path);
// True when the standard output is a file that one of the input arguments
// matches (the shell opened it: "- >>in.wfm").
bool standard_output_is_input(const CommandLine& cl);
