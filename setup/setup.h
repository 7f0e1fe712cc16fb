// setup: the program that writes the settings file interactively, and what
// its menus share: the text on the screen and the save of one entry.
#pragma once
#include <array>
#include <cstddef>
#include <string_view>

inline constexpr std::string_view SETUP_BANNER = "SETUP - Q57 Series utility software setup\n";
inline constexpr std::string_view SETUP_USAGE = "Usage: setup\n";

// What setup --help prints after its banner, version and usage lines.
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
    "Exit status: 1 after ESC, and after a save that cannot be made\n"
    "(\"Can't open file: PATH\", a path of more than 59 characters, or a file that\n"
    "would exceed 511 characters; the message goes to the standard output).\n"
    "2 when standard input is not a terminal (\"setup needs a terminal: its\n"
    "standard input is not one\", on the error stream). --help and --version exit\n"
    "with 0.\n"
    "\n"
    "See setup(1), utilset.txt(5).\n",
});

// The program: main menu, one group's questions, save, and round again
// until the user presses ESC. Without a terminal to ask on, it says so on
// the error stream and ends with a status of its own, apart from ESC's 1.
constexpr int SETUP_NO_TERMINAL_STATUS = 2;
inline constexpr std::string_view SETUP_NO_TERMINAL = "setup needs a terminal: its standard input is not one\n";
[[noreturn]] void run_setup();

// Text for the screen, written to the standard output. GCC and clang check
// each form against its values; other compilers take the declaration
// without the check.
#if defined(__GNUC__) || defined(__clang__)
#define SCREEN_FORM_CHECKED __attribute__((format(printf, 1, 2)))
#else
#define SCREEN_FORM_CHECKED
#endif

constexpr int SCREEN_LINE_MAX = 160;

void write_text(std::string_view text);
// On a terminal, ends the line the screen was left on, so that what comes
// after the program starts on a line of its own.
void end_screen_line();
// Writes a printf form with its values; at most SCREEN_LINE_MAX characters.
void write_form(const char* form, ...) SCREEN_FORM_CHECKED;

// Rewriting the settings file with one entry.
constexpr std::size_t SAVE_PATH_MAX = 59;       // characters in the path saved to
constexpr std::size_t SETTINGS_TEXT_MAX = 511;  // the whole new file, held at once
constexpr std::size_t SAVE_PIECE = 71;          // characters read at a time, line end counted

// Replaces the first piece of the file that holds the entry's key name
// (the text before its "="), drops later ones, keeps every other piece in
// its place, or adds the entry at the end. Ends the program with status 1,
// the file unchanged, when the file cannot be rewritten.
void save_setting(std::string_view entry_line);
