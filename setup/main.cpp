// setup: writes the settings file interactively. It takes no arguments (it
// ignores any, but answers --help or --version given alone) and ends only by
// ESC or a failed save, with status 1 either way.
#include "driver/help.h"
#include "platform/process.h"
#include "setup/setup.h"

int main(int argc, char** argv) {
  const int status = plat::run_process([&] {
    answer_help_or_version({SETUP_BANNER, SETUP_USAGE, SETUP_HELP}, argc, argv);
    run_setup();
  });
  end_screen_line();
  return status;
}
