// GLANCECOLORS=: the colours of glance's display.
#include "setup/menu_questions.h"
#include "setup/menus.h"
#include "setup/screen_text.h"
#include "setup/trace_list.h"

void colours_menu(const SettingSlots& slots, bool use_default, EntryLine& entry) {
  write_text(
      "\nColor numbers for EGA/VGA are:\n"
      "\t 0 - Black\t 6 - Brown\t\t11 - Lightcyan\n"
      "\t 1 - Blue\t 7 - Lightgray\t\t12 - Lightred\n"
      "\t 2 - Green\t 8 - Darkgray\t\t13 - Lightmagenta\n"
      "\t 3 - Cyan\t 9 - Lightblue\t\t14 - Yellow\n"
      "\t 4 - Red\t10 - Lightgreen\t\t15 - White\n"
      "\t 5 - Magenta\n\n");

  write_text("What title color would you like? (pick a number)\n");
  ask_field(entry, {"11", slot_text(slots, 1), 0, 15}, use_default, 1);

  write_text("\nWhat graticule color would you like? (pick a number)\n");
  ask_field(entry, {"8", slot_text(slots, 2), 0, 15}, use_default, 0);

  write_text(
      "\nPlease enter the colors of the traces you want to display.\n"
      "Specify up to ten colors in the order they will appear.\n"
      "Enter them all on one line, seperating each with a comma.\n");
  Answer current = current_list(slots, 3);
  ask_list(entry, {"15", current.c_str(), 0, 15}, use_default);
}
