// The screen is the terminal on the standard output, which clears on the
// sequence alone.
#include "platform/shared/console_clear.h"

namespace plat::console {

bool clear_by_system() { return false; }

}  // namespace plat::console
