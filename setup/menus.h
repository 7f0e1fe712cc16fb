// The six settings groups of the main menu. Each menu asks its questions,
// offering the current values from the slots (or the defaults when
// use_default is set), and joins the fields to the entry, which holds the
// group's key.
#pragma once
#include <array>
#include <cstddef>

#include "common/settings.h"
#include "setup/entry_line.h"

void printer_menu(const SettingSlots& slots, bool use_default, EntryLine& entry);
void colours_menu(const SettingSlots& slots, bool use_default, EntryLine& entry);
void plotter_menu(const SettingSlots& slots, bool use_default, EntryLine& entry);
void pens_menu(const SettingSlots& slots, bool use_default, EntryLine& entry);
void serial_menu(const SettingSlots& slots, bool use_default, EntryLine& entry);

// The main menu's items, in order; the item number selects the menu.
struct SettingsGroup {
  const char* item_text;
  const char* key;
  int min_fields;
  int max_fields;
};

constexpr std::array<SettingsGroup, 6> SETTINGS_GROUPS = {{
    {"\t0 - Screen dump to printer from \"glance\"\n", "PRINTER=", 5, 9},
    {"\t1 - Display colors used by \"glance\"\n", "GLANCECOLORS=", 3, 12},
    {"\t2 - Plotter port for \"plotwave -p\" format converter\n", "PLOTTER=", 5, 5},
    {"\t3 - Pen numbers used by \"plotwave\"\n", "PLOTPENS=", 3, 12},
    {"\t4 - Fixed Comm parameters for \"pullwave\"\n", "PULLWAVE=", 2, 2},
    {"\t5 - Fixed Comm parameters for \"pushwave\"\n", "PUSHWAVE=", 2, 2},
}};

// Runs the menu of item group (0 to 5).
void run_menu(std::size_t group, const SettingSlots& slots, bool use_default, EntryLine& entry);
