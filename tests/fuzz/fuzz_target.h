// What every fuzz target shares: libFuzzer's entry point, which the replay
// main calls as well, and the check that ends a run whose outcome breaks a
// rule, so that libFuzzer keeps the input and a replay fails.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}
