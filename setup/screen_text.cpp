#include "setup/screen_text.h"

#include <cstdarg>
#include <cstdio>

#include "platform/streams.h"

void write_text(std::string_view text) { plat::out_write(text); }

void write_form(const char* form, ...) {
  char line[SCREEN_LINE_MAX + 1];
  va_list values;
  va_start(values, form);
  int n = std::vsnprintf(line, sizeof line, form, values);
  va_end(values);
  if (n < 0) return;
  plat::out_write(std::string_view(line, n < SCREEN_LINE_MAX ? n : SCREEN_LINE_MAX));
}
