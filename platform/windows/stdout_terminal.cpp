// Whether the standard output or the error stream is a terminal, on
// Windows: the console.
#include <io.h>

#include <cstdio>

#include "platform/streams.h"

namespace plat {

bool out_is_terminal() { return _isatty(_fileno(stdout)) != 0; }

bool err_is_terminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace plat
