// The serial line questions shared by the printer and plotter menus.
#include "setup/menu_questions.h"
#include "setup/screen_text.h"

namespace {

constexpr int FIRST_SERIAL_PORT = 2;  // ports 0 and 1 are parallel

}  // namespace

void serial_line_fields(EntryLine& entry, const SettingSlots& slots, std::size_t first_slot,
                        bool use_default, int port_number) {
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
