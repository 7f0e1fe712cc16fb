#include "setup/menus.h"

void run_menu(std::size_t group, const SettingSlots& slots, bool use_default, EntryLine& entry) {
  switch (group) {
    case 0: printer_menu(slots, use_default, entry); break;
    case 1: colours_menu(slots, use_default, entry); break;
    case 2: plotter_menu(slots, use_default, entry); break;
    case 3: pens_menu(slots, use_default, entry); break;
    default: serial_menu(slots, use_default, entry); break;  // 4 and 5: PULLWAVE=, PUSHWAVE=
  }
}
