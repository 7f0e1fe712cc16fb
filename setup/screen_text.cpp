#include "setup/setup.h"

#include <cstdarg>
#include <cstdio>

#include "platform/process.h"

namespace {

bool at_line_start = true;

void written(std::string_view text) {
  if (!text.empty()) at_line_start = text.back() == '\n';
}

}  // namespace

void write_text(std::string_view text) {
  plat::out_write(text);
  written(text);
}

void end_screen_line() {
  if (!at_line_start && plat::out_is_terminal()) write_text("\n");
}

void write_form(const char* form, ...) {
  char line[SCREEN_LINE_MAX + 1];
  va_list values;
  va_start(values, form);
  int n = std::vsnprintf(line, sizeof line, form, values);
  va_end(values);
  if (n < 0) return;
  write_text(std::string_view(line, n < SCREEN_LINE_MAX ? n : SCREEN_LINE_MAX));
}
