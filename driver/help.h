// --help and --version: what every program of the suite answers when it is
// given one of them as its only argument.
#pragma once
#include <span>
#include <string_view>

// A program's help after its usage line, in parts, so that the programs
// share the parts that say the same of each of them.
using HelpText = std::span<const std::string_view>;

// How a program introduces itself: the banner and usage line it prints on
// every run, and the rest of its help.
struct ProgramHelp {
  std::string_view banner;
  std::string_view usage;
  HelpText text;
};

// With "--help" alone: the banner, the version line, the usage line and the
// help text on the standard output. With "--version" alone: the version
// line. Either ends the program with status 0. Any other command line
// returns, to be run as it always was.
void answer_help_or_version(const ProgramHelp& program, int argc, const char* const* argv);
