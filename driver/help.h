// --help and --version: what every program of the suite answers when it is
// given one of them as its only argument, the version line every program
// prints after its banner, and the parts of the help texts that say the same
// of several programs.
#pragma once
#include <span>
#include <string_view>

#include "driver/options.h"

inline constexpr std::string_view VERSION_LINE = "Q57 Series waveform utilities  Ver. 2.0\n";

// A program's help after its usage line, in parts, so that the programs
// share the parts that say the same of each of them.
using HelpText = std::span<const std::string_view>;

// How a program introduces itself: the banner and usage line it prints on
// every run, and the rest of its help: the text, then for a program with
// option letters the heading of their list, each letter's entry and the text
// after the list.
struct ProgramHelp {
  std::string_view banner;
  std::string_view usage;
  HelpText text;
  std::string_view option_heading = {};
  const OptionTable* options = nullptr;
  HelpText after_options = {};
};

// With "--help" alone: the banner, the version line, the usage line and the
// help text on the standard output. With "--version" alone: the version
// line. Either ends the program with status 0. Any other command line
// returns, for the program to run on it.
void answer_help_or_version(const ProgramHelp& program, int argc, const char* const* argv);

// The shared parts: the command line the driver checks and the waveform
// files the converters read.
inline constexpr std::string_view HELP_AND_VERSION_OPTIONS =
    "  --help, --version  alone: this text, or the version line\n";

inline constexpr std::string_view COMMAND_LINE_STATUSES =
    "  222 invalid option, 224 too many parameters, 226 missing input file, each\n"
    "      followed by the usage line\n";

inline constexpr std::string_view WAVEFORM_FILE_STATUSES =
    "  235 channel not known, 236 out of memory, 237 not waveform data, 239 cannot\n"
    "      open input file, 241 premature end of input, 243 invalid character in\n"
    "      input, 244 cannot write output file, 245 preamble never ends, 246 cannot\n"
    "      open output file\n";

inline constexpr std::string_view CONVERTER_INPUT_FILE =
    "  infile   a waveform file; \".wfm\" is added when the name matches nothing\n"
    "           and has no extension. It may hold * and ?, quoted so that the\n"
    "           shell leaves them ('*.wfm'); without -a only the first match is\n"
    "           converted.\n";

inline constexpr std::string_view CONVERTER_OUTPUT_FILE =
    "           Written whole or not at all: after a failure any old file of\n"
    "           that name is as it was. A name ending in .wfm is refused, and\n"
    "           the input file itself is never written over.\n";
