// PULLWAVE= and PUSHWAVE=: the fixed serial parameters of the transfer
// tools. The fields are words; the questions take their menu numbers.
#include <array>
#include <cstring>

#include "setup/menu_questions.h"
#include "setup/menus.h"
#include "setup/screen_text.h"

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
