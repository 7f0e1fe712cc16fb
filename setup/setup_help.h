// What setup --help prints after its banner and version line.
#pragma once
#include <array>
#include <string_view>

inline constexpr std::string_view SETUP_USAGE = "Usage: setup\n";

inline constexpr auto SETUP_HELP = std::to_array<std::string_view>({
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
    "\n"
    "setup takes no arguments and ignores any it is given; --help and --version,\n"
    "given alone, print this text or the version line.\n"
    "\n"
    "Files: the settings file, $UTILSET or else utilset.txt in the current\n"
    "  directory. Each save replaces the group's line (or adds it at the end) and\n"
    "  keeps every other line; the new file is written beside the old one and\n"
    "  then takes its place, so a save that fails leaves the old file whole.\n"
    "Environment: UTILSET.\n"
    "\n"
    "Exit status: 1 always: after ESC, and after a save that cannot be made\n"
    "(\"Can't open file: PATH\", a path of more than 59 characters, or a file that\n"
    "would exceed 511 characters; the message goes to the standard output).\n"
    "2 when standard input is not a terminal (\"setup needs a terminal: its\n"
    "standard input is not one\", on the error stream). --help and --version exit\n"
    "with 0.\n"
    "\n"
    "See setup(1), utilset.txt(5).\n",
});
