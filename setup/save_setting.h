// Rewriting the settings file with one entry.
#pragma once
#include <cstddef>
#include <string_view>

constexpr std::size_t SAVE_PATH_MAX = 59;       // characters in the path saved to
constexpr std::size_t SETTINGS_TEXT_MAX = 511;  // the whole new file, held at once
constexpr std::size_t SAVE_PIECE = 71;          // characters read at a time, line end counted

// Replaces the first piece of the file that holds the entry's key name
// (the text before its "="), drops later ones, keeps every other piece in
// its place, or adds the entry at the end. Ends the program with status 1,
// the file unchanged, when the file cannot be rewritten.
void save_setting(std::string_view entry_line);
