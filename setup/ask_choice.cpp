// Asking one question: the question line is written in place (it begins
// with a carriage return), the rest of the screen line is cleared, and the
// answer is echoed as it is typed.
#include <cstring>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/streams.h"
#include "setup/answer.h"
#include "setup/screen_text.h"

namespace {

constexpr const char* DEFAULT_FORM = "\rDefault: %s;  Your selection: ";
constexpr const char* CURRENT_FORM = "\rCurrent: %s;  Your selection: ";
// The visible form is 28 characters plus the text offered; blanks up to
// column 79 clear what an earlier, longer line left there.
constexpr int LINE_CLEAR_COLUMNS = 51;
constexpr char FIRST_ANSWER_KEY = ' ';
constexpr char LAST_ANSWER_KEY = 'z';
constexpr int SETUP_ABORT_STATUS = 1;

void clear_rest_of_line(std::size_t shown_length) {
  int count = LINE_CLEAR_COLUMNS - static_cast<int>(shown_length);
  for (int i = 0; i < count; ++i) write_text(" ");
  for (int i = 0; i < count; ++i) write_text("\b");
}

}  // namespace

Answer ask_choice(const char* default_text, const char* current_text, bool use_default) {
  const char* shown = use_default ? default_text : current_text;
  write_form(use_default ? DEFAULT_FORM : CURRENT_FORM, shown);
  clear_rest_of_line(std::strlen(shown));

  Answer answer;
  for (;;) {
    plat::out_flush();
    int key = plat::read_key();
    if (key == plat::KEY_ENTER) break;
    if (key == plat::KEY_ESC) plat::exit_process(SETUP_ABORT_STATUS);
    if (key == plat::KEY_BACKSPACE) {
      if (answer.empty()) continue;
      answer.drop_last();
      plat::put_char('\b');
      plat::put_char(' ');
      plat::put_char('\b');
    } else if (key >= FIRST_ANSWER_KEY && key <= LAST_ANSWER_KEY) {
      char c = static_cast<char>(key);
      // A key past the longest answer is refused like any key not taken.
      if (answer.append(std::string_view(&c, 1))) plat::put_char(c);
    }
  }
  if (answer.empty()) {
    answer.append(shown);
    write_text(answer.view());
  }
  return answer;
}
