// Text for the screen, written to the standard output.
#pragma once
#include <string_view>

void write_text(std::string_view text);
// Writes a printf form with its values; at most SCREEN_LINE_MAX characters.
void write_form(const char* form, ...) __attribute__((format(printf, 1, 2)));

constexpr int SCREEN_LINE_MAX = 160;
