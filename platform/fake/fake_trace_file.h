// Control of the files the fake appends to (the link's trace).
#pragma once
#include <string>

namespace fake {

// Appending to path fails from now on (until reset).
void refuse_append(const std::string& path);
// How often plat::append_to_file was called.
unsigned append_calls();

// No refused files and no calls counted; fake::reset calls it, which also
// keeps this part of the fake in every test program.
void reset_trace_file();

}  // namespace fake
