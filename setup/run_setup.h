// The interactive program: main menu, one group's questions, save, and
// round again until the user presses ESC.
#pragma once
#include <string_view>

inline constexpr std::string_view SETUP_BANNER = "SETUP - Q57 Series utility software setup\n";

[[noreturn]] void run_setup();
