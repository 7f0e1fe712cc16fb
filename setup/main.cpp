// setup: writes the settings file interactively. It takes no arguments and
// ends only by ESC or a failed save, with status 1 either way.
#include "platform/streams.h"
#include "setup/run_setup.h"

int main() { return plat::run_process(run_setup); }
