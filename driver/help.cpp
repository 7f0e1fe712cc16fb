#include "driver/help.h"

#include "platform/process.h"

namespace {

constexpr std::string_view HELP_ARGUMENT = "--help";
constexpr std::string_view VERSION_ARGUMENT = "--version";

}  // namespace

void answer_help_or_version(const ProgramHelp& program, int argc, const char* const* argv) {
  // Only alone: with other arguments these are invalid options (or, for
  // setup, arguments it ignores).
  if (argc != 2) return;
  const std::string_view argument = argv[1];
  if (argument == HELP_ARGUMENT) {
    plat::out_write(program.banner);
    plat::out_write(VERSION_LINE);
    plat::out_write(program.usage);
    for (std::string_view part : program.text) plat::out_write(part);
    plat::out_write(program.option_heading);
    if (program.options)
      for (const OptionLetter& option : *program.options) plat::out_write(option.help);
    for (std::string_view part : program.after_options) plat::out_write(part);
  } else if (argument == VERSION_ARGUMENT) {
    plat::out_write(VERSION_LINE);
  } else {
    return;
  }
  plat::exit_process(0);
}
