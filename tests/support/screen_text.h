// What a screen holds, from the bytes a program wrote to its terminal:
// for the terminal tests and the tests of a status line rewritten in place.
#pragma once
#include <string>
#include <string_view>

// How often text stands in what was written.
int count_of(const std::string& screen, std::string_view text);

// The text a screen would show afterwards: a lone CR goes back to the start
// of its line, what follows overwrites it, and blanks at the end of a line
// show as nothing.
std::string as_shown(const std::string& screen);
