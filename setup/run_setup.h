// The interactive program: main menu, one group's questions, save, and
// round again until the user presses ESC.
#pragma once
#include <string_view>

inline constexpr std::string_view SETUP_BANNER = "SETUP - Q57 Series utility software setup\n";

// Without a terminal to ask on, setup says so on the error stream and ends
// with this status of its own, apart from ESC's 1.
constexpr int SETUP_NO_TERMINAL_STATUS = 2;
inline constexpr std::string_view SETUP_NO_TERMINAL = "setup needs a terminal: its standard input is not one\n";

[[noreturn]] void run_setup();
