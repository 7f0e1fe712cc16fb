// The end of a program, the same on every platform: see exit_process.
#include "platform/streams.h"

namespace plat {

void exit_process(int status) { throw ProcessEnd{status & 0xFF}; }

}  // namespace plat
