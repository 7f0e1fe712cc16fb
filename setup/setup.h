// setup: the program that writes the settings file interactively, and what
// its menus share: the text on the screen and the save of one entry.
#pragma once
#include <array>
#include <cstddef>
#include <string_view>

#include "driver/paths.h"

inline constexpr std::string_view SETUP_BANNER = "SETUP - Q57 Series utility software setup\n";
// The name the program goes by in its messages and help: the base name it
// was started under, without directory or extension, since it is installed
// under another name (q57-setup) than the build tree's; SETUP_NAME when the
// command line tells none.
inline constexpr std::string_view SETUP_NAME = "setup";
struct ProgramName {
  Path text;
  std::string_view view() const { return text.data(); }
};
ProgramName invoked_name(int argc, const char* const* argv);

// What setup --help prints after its banner and version lines: the usage
// line, and the text in parts around the program's name.
constexpr std::size_t SETUP_USAGE_SIZE = sizeof "Usage: \n" + MAX_PATH_TEXT;
constexpr std::size_t SETUP_HELP_PARTS = 7;
struct SetupHelp {
  std::array<char, SETUP_USAGE_SIZE> usage;
  std::array<std::string_view, SETUP_HELP_PARTS> text;
  std::string_view usage_line() const { return usage.data(); }
};
// The parts view name, which must outlive them.
SetupHelp setup_help(std::string_view name);

// The program: main menu, one group's questions, save, and round again
// until the user presses ESC. Without a terminal to ask on, it says so on
// the error stream (naming itself as name) and ends with a status of its
// own, apart from ESC's 1.
constexpr int SETUP_NO_TERMINAL_STATUS = 2;
inline constexpr std::string_view SETUP_NO_TERMINAL = " needs a terminal: its standard input is not one\n";
[[noreturn]] void run_setup(std::string_view name);

// Text for the screen, written to the standard output.
constexpr int SCREEN_LINE_MAX = 160;

void write_text(std::string_view text);
// On a terminal, ends the line the screen was left on, so that what comes
// after the program starts on a line of its own.
void end_screen_line();
// Writes a printf form with its values; at most SCREEN_LINE_MAX characters.
// GCC and clang check each form against its values; other compilers ignore
// the attribute.
[[gnu::format(printf, 1, 2)]] void write_form(const char* form, ...);

// Rewriting the settings file with one entry.
constexpr std::size_t SAVE_PATH_MAX = 59;       // characters in the path saved to
constexpr std::size_t SETTINGS_TEXT_MAX = 511;  // the whole new file, held at once
constexpr std::size_t SAVE_PIECE = 71;          // characters read at a time, line end counted

// Replaces the first piece of the file that holds the entry's key name
// (the text before its "="), drops later ones, keeps every other piece in
// its place, or adds the entry at the end. Ends the program with status 1,
// the file unchanged, when the file cannot be rewritten.
void save_setting(std::string_view entry_line);
