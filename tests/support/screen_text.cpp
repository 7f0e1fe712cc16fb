// What a screen holds, from the bytes a program wrote to its terminal.
#include "tests/support/screen_text.h"

int count_of(const std::string& screen, std::string_view text) {
  int count = 0;
  for (std::size_t at = screen.find(text); at != std::string::npos; at = screen.find(text, at + text.size())) ++count;
  return count;
}

std::string as_shown(const std::string& screen) {
  std::string shown, line;
  std::size_t column = 0;
  auto end_line = [&] {
    line.erase(line.find_last_not_of(' ') + 1);
    shown += line;
    line.clear();
    column = 0;
  };
  for (char c : screen) {
    if (c == '\n') {
      end_line();
      shown += '\n';
    } else if (c == '\r') {
      column = 0;
    } else {
      if (column < line.size())
        line[column] = c;
      else
        line += c;
      ++column;
    }
  }
  end_line();
  return shown;
}
