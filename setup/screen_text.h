// Text for the screen, written to the standard output.
#pragma once
#include <string_view>

// GCC and clang check each form against its values; other compilers take
// the declaration without the check.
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
