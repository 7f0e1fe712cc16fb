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

struct PathParts {
  std::array<char, PATH_SIZE> drive, dir, base, ext;
};

// False when the path is longer than MAX_PATH_TEXT (nothing is cut).
bool split_path(std::string_view path, PathParts& parts);

// Joins the parts into out; a directory that does not end in a separator
// gets one. False (out left empty) when the result would be longer than
// MAX_PATH_TEXT.
bool join_path(std::string_view drive, std::string_view dir, std::string_view base, std::string_view ext,
               std::array<char, PATH_SIZE>& out);

// Copies text into a path buffer; false when it does not fit.
bool copy_path(std::string_view text, std::array<char, PATH_SIZE>& out);

bool equal_ignoring_case(std::string_view a, std::string_view b);
