// Control of the files the fake appends to (the link's trace), and of what
// an abrupt end writes out.
#pragma once
#include <string>

namespace fake {

// Appending to path fails from now on (until reset).
void refuse_append(const std::string& path);
// How often plat::append_to_file was called.
unsigned append_calls();

// What a signal that ends the program would do first: the pieces handed to
// plat::err_write_at_abrupt_end and plat::append_at_abrupt_end are written,
// as they stand now.
void end_abruptly();

// No refused files, no abrupt-end pieces and no calls counted; fake::reset calls it, which also
// keeps this part of the fake in every test program.
void reset_trace_file();

}  // namespace fake
