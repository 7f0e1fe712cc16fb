// PRINTER=: glance's screen dumps.
#include <array>
#include <cstdio>

#include "setup/menu_questions.h"
#include "setup/menus.h"
#include "setup/screen_text.h"

namespace {

struct PrinterDriver {
  int number;
  const char* form;
};

// In the order shown: the Laser Jet line carries 9 and stands between 6 and 7.
constexpr std::array<PrinterDriver, 12> PRINTER_DRIVERS = {{
    {0, "\t%d - Epson MX series; 9 pin\n"},
    {1, "\t%d - Epson FX, RX series, IBM Proprinter; 9 pin\n"},
    {2, "\t%d - Epson LQ series; 24 pin\n"},
    {3, "\t%d - IBM Proprinter 24; 24 pin\n"},
    {4, "\t%d - NEC Pinwriter 9300; 24 pin\n"},
    {5, "\t%d - Star Micronics Color; 9 pin\n"},
    {6, "\t%d - Star Micronics Color; 24 pin\n"},
    {9, "\t%d - HP Laser Jet; (Laser Jet, compatibles)\n"},
    {7, "\t%d - HP Think Jet;\n"},
    {8, "\t%d - HP Quiet Jet;\n"},
    {10, "\t%d - HP Paint Jet;\n"},
    {11, "\t%d - HP Desk Jet;\n"},
}};

constexpr std::array<int, 5> COLOUR_DRIVERS = {4, 5, 6, 10, 11};

// Image option flags.
constexpr int OPTION_WHITE_ON_BLACK = 1;
constexpr int OPTION_COLOUR = 2;
constexpr int OPTION_LANDSCAPE = 4;
constexpr int OPTIONS_TEXT_SIZE = 4;

bool offers_colour(int driver) {
  for (int d : COLOUR_DRIVERS)
    if (d == driver) return true;
  return false;
}

int ask_driver(EntryLine& entry, const SettingSlots& slots, bool use_default) {
  write_text("\nThe following printer drivers are available:\n");
  for (const PrinterDriver& driver : PRINTER_DRIVERS) write_form(driver.form, driver.number);
  return answer_number(ask_field(entry, {"0", slot_text(slots, 1), 0, 11}, use_default, 7).view());
}

int ask_port(EntryLine& entry, const SettingSlots& slots, bool use_default) {
  write_text(
      "\nWhich port is your printer connected to?\n"
      "\t0 - Parallel: LPT1\n"
      "\t1 - Parallel: LPT2\n"
      "\t2 - Serial: COM1\n"
      "\t3 - Serial: COM2\n");
  return answer_number(ask_field(entry, {"0", slot_text(slots, 2), 0, 3}, use_default, 6).view());
}

void ask_size(EntryLine& entry, const SettingSlots& slots, bool use_default) {
  write_text(
      "\nWhat image size do you wish to print?\n"
      "\t0 - Largest possible\n"
      "\t1 - One size smaller\n"
      "\t2 - Two sizes smaller\n");
  ask_field(entry, {"0", slot_text(slots, 3), 0, 2}, use_default, 5);
}

int ask_options(const SettingSlots& slots, bool use_default, int driver) {
  int flags = 0;
  int old_flags = answer_number(slot_text(slots, 4));

  write_text(
      "\nHow would you like the image to be oriented?\n"
      "\t0 - Portrait\n"
      "\t1 - Landscape\n");
  const char* orientation = old_flags & OPTION_LANDSCAPE ? "1" : "0";
  if (ask_accepted({"0", orientation, 0, 1}, use_default).chars[0] == '1') flags += OPTION_LANDSCAPE;

  bool colour = offers_colour(driver);
  write_text(
      "\nWhat color scheme would you like?\n"
      "\t0 - Black on white background\n"
      "\t1 - White on black background\n");
  if (colour) write_text("\t2 - Color\n");
  const char* scheme = old_flags & OPTION_COLOUR ? "2" : old_flags & OPTION_WHITE_ON_BLACK ? "1" : "0";
  char first = ask_accepted({"0", scheme, 0, static_cast<int16_t>(colour ? 2 : 1)}, use_default).chars[0];
  if (first == '1') flags += OPTION_WHITE_ON_BLACK;
  if (first == '2') flags += OPTION_COLOUR;
  return flags;
}

}  // namespace

void printer_menu(const SettingSlots& slots, bool use_default, EntryLine& entry) {
  int driver = ask_driver(entry, slots, use_default);
  int port = ask_port(entry, slots, use_default);
  ask_size(entry, slots, use_default);
  char options[OPTIONS_TEXT_SIZE];
  std::snprintf(options, sizeof options, "%d", ask_options(slots, use_default, driver));
  join_fields(entry, {options});
  serial_line_fields(entry, slots, 5, use_default, port);
}
