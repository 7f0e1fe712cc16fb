// The command line taken apart: the option word, the title or the
// location, where the file arguments lie, and the output's form; the
// grammar every tool of the driver shares.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "driver/paths.h"
#include "driver/tool.h"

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

// Checks the command line in the driver's fixed order; any fault ends the
// program.
CommandLine parse_command_line(const ToolDescriptor& tool, int argc, char** argv);

// The extension of the output in the form the command line asks for.
std::string_view output_extension(const ToolDescriptor& tool, const CommandLine& cl);

// The output's form gathers several input arguments into it: the run takes
// of each what the tool takes of one.
bool gathers_input_arguments(const ToolDescriptor& tool, const CommandLine& cl);

// The output argument names the output itself, not a directory and base name
// for outputs named after their inputs.
bool argument_names_output(uint16_t flags, int first_input, int last);

// The run calls on_output_end for every output.
bool calls_output_end(const CommandLine& cl);

// Known before the banner, which then goes to the error stream: a command
// line whose faults end it before anything is written counts as writing a
// file.
bool writes_standard_output(const ToolDescriptor& tool, int argc, char** argv);

// The output is the standard output.
bool to_standard_output(const CommandLine& cl);
// One output per input (-a) with "-" for the output argument: the outputs
// are files in the current directory, and the standard output is not used.
bool standard_output_left_unused(const CommandLine& cl);
