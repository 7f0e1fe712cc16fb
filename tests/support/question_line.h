// The question line as setup writes it, before anything is typed: the form
// with the text offered, then blanks to column 79 and back again.
#pragma once
#include <string>

inline std::string question_line(const std::string& form, const std::string& shown) {
  std::string line = "\r" + form + ": " + shown + ";  Your selection: ";
  int clear = 51 - static_cast<int>(shown.size());
  if (clear > 0) line += std::string(clear, ' ') + std::string(clear, '\b');
  return line;
}
