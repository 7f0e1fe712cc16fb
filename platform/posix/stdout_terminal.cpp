// Whether the standard output or the error stream is a terminal, on POSIX.
#include <unistd.h>

#include "platform/streams.h"

namespace plat {

bool out_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

bool err_is_terminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace plat
