#include "setup/menus.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "setup/questions.h"
#include "setup/setup.h"

namespace {

constexpr int FIRST_SERIAL_PORT = 2;  // ports 0 and 1 are parallel

// The current text of slot k (1 to 12).
const char* slot_text(const SettingSlots& slots, std::size_t k) { return slots[k - 1].data(); }

// Baud rate, parity, data bits and stop bits from slot first_slot on; asked
// for a serial port, fixed for a parallel one. The printer and the plotter
// share them.
void serial_line_fields(EntryLine& entry, const SettingSlots& slots, std::size_t first_slot, bool use_default,
                        int port_number) {
  if (port_number < FIRST_SERIAL_PORT) {
    join_fields(entry, {"7", "0", "8", "1"});
    return;
  }
  write_text("\nWhat baud rate is your printer set to?\n");
  write_text(
      "\t0 - 110\n"
      "\t1 - 150\n"
      "\t2 - 300\n"
      "\t3 - 600\n"
      "\t4 - 1200\n"
      "\t5 - 2400\n"
      "\t6 - 4800\n"
      "\t7 - 9600\n");
  ask_field(entry, {"7", slot_text(slots, first_slot), 0, 7}, use_default, 3);

  write_text(
      "\nWhat parity?\n"
      "\t0 - None\n"
      "\t1 - Even\n"
      "\t2 - Odd\n");
  ask_field(entry, {"0", slot_text(slots, first_slot + 1), 0, 2}, use_default, 2);

  write_text(
      "\nData bits?\n"
      "\t7 - Seven\n"
      "\t8 - Eight\n");
  ask_field(entry, {"8", slot_text(slots, first_slot + 2), 7, 8}, use_default, 1);

  write_text(
      "\nStop bits?\n"
      "\t1 - One\n"
      "\t2 - Two\n");
  ask_field(entry, {"1", slot_text(slots, first_slot + 3), 1, 2}, use_default, 0);
}

// The traces' colours or pens, from slot 3 on: the current list runs up to
// the first empty slot.
constexpr std::size_t FIRST_TRACE_SLOT = 3;

Answer current_list(const SettingSlots& slots) {
  Answer list;
  list.append(slot_text(slots, FIRST_TRACE_SLOT));
  for (std::size_t k = FIRST_TRACE_SLOT + 1; k <= SETTING_SLOTS && slots[k - 1][0] != '\0'; ++k) {
    list.append(",");
    list.append(slot_text(slots, k));
  }
  return list;
}

// The colours and the pens ask for their traces alike.
void ask_traces(EntryLine& entry, const SettingSlots& slots, bool use_default, const char* heading,
                const char* default_text, int16_t high) {
  write_text(heading);
  write_text(
      "Specify up to ten colors in the order they will appear.\n"
      "Enter them all on one line, seperating each with a comma.\n");
  Answer current = current_list(slots);
  ask_list(entry, {default_text, current.c_str(), 0, high}, use_default);
}

}  // namespace

// PRINTER=: glance's screen dumps.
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

// GLANCECOLORS=: the colours of glance's display.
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

  ask_traces(entry, slots, use_default, "\nPlease enter the colors of the traces you want to display.\n", "15", 15);
}

// PLOTTER=: the port of the plotter that plotwave -p drives.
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

// PLOTPENS=: the pens of plotwave.
void pens_menu(const SettingSlots& slots, bool use_default, EntryLine& entry) {
  write_text("What pen number (0-8) do you want for the title?\n");
  ask_field(entry, {"1", slot_text(slots, 1), 0, 8}, use_default, 1);

  write_text("\nWhat pen number do you want for the graticule?\n");
  ask_field(entry, {"1", slot_text(slots, 2), 0, 8}, use_default, 0);

  ask_traces(entry, slots, use_default, "\nPlease enter the pen numbers of the traces to display.\n", "1", 63);
}

// PULLWAVE= and PUSHWAVE=: the fixed serial parameters of the transfer
// tools. The fields are words; the questions take their menu numbers.
namespace {

using SerialWords = std::array<const char*, 5>;
constexpr SerialWords PORT_WORDS = {"AUTO", "COM1", "COM2", "COM3", "COM4"};
constexpr SerialWords BAUD_WORDS = {"AUTO", "300", "1200", "2400", "9600"};
constexpr std::array<const char*, 5> MENU_NUMBERS = {"0", "1", "2", "3", "4"};

// The menu number of the first word the slot contains, or the empty text.
const char* current_number(const char* slot, const SerialWords& words) {
  for (std::size_t i = 0; i < words.size(); ++i)
    if (std::strstr(slot, words[i]) != nullptr) return MENU_NUMBERS[i];
  return "";
}

void ask_word(EntryLine& entry, const char* slot, const SerialWords& words, bool use_default) {
  Answer answer = ask_accepted({"0", current_number(slot, words), 0, 4}, use_default);
  join_fields(entry, {words[answer_number(answer.view())]});
}

}  // namespace

void serial_menu(const SettingSlots& slots, bool use_default, EntryLine& entry) {
  write_text(
      "What serial port do you wish to use?\n"
      "\t0 - AUTO\n"
      "\t1 - COM1\n"
      "\t2 - COM2\n"
      "\t3 - COM3\n"
      "\t4 - COM4\n");
  ask_word(entry, slot_text(slots, 1), PORT_WORDS, use_default);

  write_text(
      "What baud rate do you wish to use?\n"
      "\t0 - AUTO\n"
      "\t1 - 300\n"
      "\t2 - 1200\n"
      "\t3 - 2400\n"
      "\t4 - 9600\n");
  ask_word(entry, slot_text(slots, 2), BAUD_WORDS, use_default);
}
