// Runs a piece of setup on the fake platform with scripted keys.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "tests/support/fake/fake.h"
#include "tests/support/question_line.h"

struct FakeRun {
  int status = -1;  // -1: body returned without ending the program
  std::string out;
};

inline FakeRun run_with_keys(std::string_view keys, const std::function<void()>& body) {
  fake::push_keys(keys);
  FakeRun run;
  try {
    body();
  } catch (const plat::ProcessEnd& exit) {
    run.status = exit.status;
  }
  run.out = fake::out_text();
  return run;
}
