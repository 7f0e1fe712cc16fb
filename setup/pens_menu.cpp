// PLOTPENS=: the pens of plotwave.
#include "setup/menu_questions.h"
#include "setup/menus.h"
#include "setup/screen_text.h"
#include "setup/trace_list.h"

void pens_menu(const SettingSlots& slots, bool use_default, EntryLine& entry) {
  write_text("What pen number (0-8) do you want for the title?\n");
  ask_field(entry, {"1", slot_text(slots, 1), 0, 8}, use_default, 1);

  write_text("\nWhat pen number do you want for the graticule?\n");
  ask_field(entry, {"1", slot_text(slots, 2), 0, 8}, use_default, 0);

  write_text(
      "\nPlease enter the pen numbers of the traces to display.\n"
      "Specify up to ten colors in the order they will appear.\n"
      "Enter them all on one line, seperating each with a comma.\n");
  Answer current = current_list(slots, 3);
  ask_list(entry, {"1", current.c_str(), 0, 63}, use_default);
}
