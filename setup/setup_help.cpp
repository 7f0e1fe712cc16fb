// The name setup goes by and the help that names it.
#include <cstdio>

#include "setup/setup.h"

namespace {

constexpr std::string_view HELP_BEFORE_ARGUMENTS =
    "\n"
    "Asks, menu by menu, for the settings that the other programs read and keeps\n"
    "the answers as lines of the settings file, one entry per group:\n"
    "  0  PRINTER=       screen dumps of glance (a display program of its own)\n"
    "  1  GLANCECOLORS=  display colours of glance\n"
    "  2  PLOTTER=       the plotter's port for plotwave -p\n"
    "  3  PLOTPENS=      the pen numbers of plotwave\n"
    "  4  PULLWAVE=      fixed serial port and baud rate of pullwave\n"
    "  5  PUSHWAVE=      fixed serial port and baud rate of pushwave\n"
    "Each question shows the current value (or its default when the file holds\n"
    "no usable entry): Enter takes it, a typed answer replaces it, an answer out\n"
    "of range is asked again. ESC ends the program at any question; the group\n"
    "being answered is then not saved.\n"
    "\n";

constexpr std::string_view HELP_ARGUMENTS_TO_TERMINAL =
    " takes no arguments and ignores any it is given; --help and --version,\n"
    "given alone, print this text or the version line.\n"
    "\n"
    "Files: the settings file, $UTILSET or else utilset.txt in the current\n"
    "  directory. Each save replaces the group's line (or adds it at the end) and\n"
    "  keeps every other line; the new file is written beside the old one and\n"
    "  then takes its place, so a save that fails leaves the old file whole.\n"
    "Environment: UTILSET.\n"
    "\n"
    "Exit status: 1 after ESC, and after a save that cannot be made\n"
    "(\"Can't open file: PATH\", a path of more than 59 characters, or a file that\n"
    "would exceed 511 characters; the message goes to the standard output).\n"
    "2 when standard input is not a terminal (\"";

constexpr std::string_view HELP_TERMINAL_TO_PAGE =
    " needs a terminal: its\n"
    "standard input is not one\", on the error stream). --help and --version exit\n"
    "with 0.\n"
    "\n"
    "See ";

constexpr std::string_view HELP_AFTER_PAGE = "(1), utilset.txt(5).\n";

}  // namespace

ProgramName invoked_name(int argc, const char* const* argv) {
  ProgramName name{};
  PathParts parts;
  const bool named = argc > 0 && argv[0] != nullptr && split_path(argv[0], parts) && parts.base[0] != '\0';
  copy_path(named ? std::string_view(parts.base.data()) : SETUP_NAME, name.text);
  return name;
}

SetupHelp setup_help(std::string_view name) {
  SetupHelp help{};
  std::snprintf(help.usage.data(), help.usage.size(), "Usage: %.*s\n", static_cast<int>(name.size()), name.data());
  help.text = {HELP_BEFORE_ARGUMENTS, name, HELP_ARGUMENTS_TO_TERMINAL, name, HELP_TERMINAL_TO_PAGE, name,
               HELP_AFTER_PAGE};
  return help;
}
