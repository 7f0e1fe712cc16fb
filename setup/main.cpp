// setup: writes the settings file interactively. It takes no arguments (it
// ignores any, but answers --help or --version given alone) and ends only by
// ESC or a failed save, with status 1 either way.
#include "driver/help.h"
#include "platform/process.h"
#include "setup/setup.h"

int main(int argc, char** argv) {
  const ProgramName name = invoked_name(argc, argv);
  const int status = plat::run_process([&] {
    const SetupHelp help = setup_help(name.view());
    answer_help_or_version({SETUP_BANNER, help.usage_line(), help.text}, argc, argv);
    run_setup(name.view());
  });
  end_screen_line();
  return status;
}
