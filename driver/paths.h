// A path in its four parts, as the driver names files: drive (a letter and
// a colon), directory (up to and including the last separator: "/", and on
// Windows "\" too), base name, and extension (from the last dot of the final
// component, dot included).
#pragma once
#include <array>
#include <cstddef>
#include <string_view>

constexpr std::size_t MAX_PATH_TEXT = 79;  // paths and titles
constexpr std::size_t PATH_SIZE = MAX_PATH_TEXT + 1;
using Path = std::array<char, PATH_SIZE>;

struct PathParts {
  Path drive, dir, base, ext;
};

// False when the path is longer than MAX_PATH_TEXT (nothing is cut).
bool split_path(std::string_view path, PathParts& parts);

// Joins the parts into out; a directory that does not end in a separator
// gets one. False (out left empty) when the result would be longer than
// MAX_PATH_TEXT.
bool join_path(std::string_view drive, std::string_view dir, std::string_view base, std::string_view ext, Path& out);

// Copies text into a path buffer; false when it does not fit.
bool copy_path(std::string_view text, Path& out);

// Names and extensions as the driver matches them: letters in either case.
bool equal_ignoring_case(std::string_view a, std::string_view b);
bool ends_with_ignoring_case(std::string_view text, std::string_view end);
