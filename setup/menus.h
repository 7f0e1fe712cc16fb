// The six settings groups of the main menu, each with its menu. A menu asks
// its questions, offering the current values from the slots (or the defaults
// when use_default is set), and joins the fields to the entry, which holds
// the group's key.
#pragma once
#include <array>

#include "settings/settings.h"
#include "setup/entry_line.h"

void printer_menu(const SettingSlots& slots, bool use_default, EntryLine& entry);
void colours_menu(const SettingSlots& slots, bool use_default, EntryLine& entry);
void plotter_menu(const SettingSlots& slots, bool use_default, EntryLine& entry);
void pens_menu(const SettingSlots& slots, bool use_default, EntryLine& entry);
void serial_menu(const SettingSlots& slots, bool use_default, EntryLine& entry);

using GroupMenu = void (*)(const SettingSlots& slots, bool use_default, EntryLine& entry);

// The main menu's items, in order; the item number selects the group.
struct SettingsGroup {
  const char* item_text;
  const char* key;
  int min_fields;
  int max_fields;
  GroupMenu menu;
};

constexpr std::array<SettingsGroup, 6> SETTINGS_GROUPS = {{
    {"\t0 - Screen dump to printer from \"glance\"\n", "PRINTER=", 5, 9, printer_menu},
    {"\t1 - Display colors used by \"glance\"\n", "GLANCECOLORS=", 3, 12, colours_menu},
    {"\t2 - Plotter port for \"plotwave -p\" format converter\n", "PLOTTER=", 5, 5, plotter_menu},
    {"\t3 - Pen numbers used by \"plotwave\"\n", "PLOTPENS=", 3, 12, pens_menu},
    {"\t4 - Fixed Comm parameters for \"pullwave\"\n", "PULLWAVE=", 2, 2, serial_menu},
    {"\t5 - Fixed Comm parameters for \"pushwave\"\n", "PUSHWAVE=", 2, 2, serial_menu},
}};
