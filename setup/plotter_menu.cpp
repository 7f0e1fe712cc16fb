// PLOTTER=: the port of the plotter that plotwave -p drives.
#include "setup/menu_questions.h"
#include "setup/menus.h"
#include "setup/screen_text.h"

void plotter_menu(const SettingSlots& slots, bool use_default, EntryLine& entry) {
  write_text(
      "\nWhat port is your plotter connected to?\n"
      "\t0 - Parallel: LPT1\n"
      "\t1 - Parallel: LPT2\n"
      "\t2 - Serial: COM1\n"
      "\t3 - Serial: COM2\n");
  Answer port = ask_field(entry, {"0", slot_text(slots, 1), 0, 3}, use_default, 4);
  serial_line_fields(entry, slots, 2, use_default, answer_number(port.view()));
}
