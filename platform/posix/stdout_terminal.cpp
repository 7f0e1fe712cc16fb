// Whether the standard output is a terminal, on POSIX.
#include <unistd.h>

#include "platform/streams.h"

namespace plat {

bool out_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace plat
