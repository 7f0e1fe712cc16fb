// An output file as the programs make one: it takes its name only once it is
// whole, and every failure to make it ends the program as an output's does.
#pragma once
#include "platform/files.h"

// A new output for path, or the standard output in its place. Ends the
// program with E_OUTPUT_OPEN when it does not open, and with E_OUTPUT_WRITE
// when a replacement is refused, which fails before the work.
plat::OwnedTextFile create_output(const char* path, bool standard_output = false);
// Gives the whole output its name; ends the program with E_OUTPUT_WRITE when
// a write or the renaming failed, the file of that name staying as it was.
void commit_output_file(plat::TextFile* out, const char* path);
