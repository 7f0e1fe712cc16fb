// Runs a piece of setup on the fake platform with scripted keys.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "platform/fake/fake.h"

struct FakeRun {
  int status = -1;  // -1: body returned without ending the program
  std::string out;
};

inline FakeRun run_with_keys(std::string_view keys, const std::function<void()>& body) {
  fake::push_keys(keys);
  FakeRun run;
  try {
    body();
  } catch (const fake::Exit& exit) {
    run.status = exit.status;
  }
  run.out = fake::out_text();
  return run;
}

// The question line as ask_choice writes it, before anything is typed.
inline std::string question_line(const std::string& form, const std::string& shown) {
  std::string line = "\r" + form + ": " + shown + ";  Your selection: ";
  int clear = 51 - static_cast<int>(shown.size());
  if (clear > 0) line += std::string(clear, ' ') + std::string(clear, '\b');
  return line;
}
