#include "setup/questions.h"

#include <cstring>

#include "platform/process.h"
#include "platform/terminal.h"
#include "setup/setup.h"

namespace {

// The form begins with a carriage return, so that a question asked again
// is written anew in place.
constexpr const char* DEFAULT_FORM = "\rDefault: %s;  Your selection: ";
constexpr const char* CURRENT_FORM = "\rCurrent: %s;  Your selection: ";
// The visible form is 28 characters plus the text offered; blanks up to
// column 79 clear what an earlier, longer line left there.
constexpr int LINE_CLEAR_COLUMNS = 51;
constexpr char FIRST_ANSWER_KEY = ' ';
constexpr char LAST_ANSWER_KEY = 'z';
constexpr int SETUP_ABORT_STATUS = 1;

// What an answer leaves free for each field still to come: a "," and two
// digits, the longest number any question takes. Without it a long answer
// could leave no room for the rest of the entry.
constexpr std::size_t FIELD_RESERVE = 3;

void clear_rest_of_line(std::size_t shown_length) {
  int count = LINE_CLEAR_COLUMNS - static_cast<int>(shown_length);
  for (int i = 0; i < count; ++i) write_text(" ");
  for (int i = 0; i < count; ++i) write_text("\b");
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_separator(char c) { return c == ',' || c == ' ' || c == '/'; }

bool words_in_range(const ListWords& words, std::size_t count, const Question& question) {
  for (std::size_t i = 0; i < count; ++i)
    if (check_choice(words[i], question.low, question.high) != 0) return false;
  return true;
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

int answer_number(std::string_view answer) {
  std::size_t i = 0;
  while (i < answer.size() && answer[i] == ' ') ++i;
  bool negative = false;
  if (i < answer.size() && (answer[i] == '-' || answer[i] == '+')) negative = answer[i++] == '-';
  int number = 0;
  for (; i < answer.size() && answer[i] >= '0' && answer[i] <= '9'; ++i) {
    number = number * 10 + (answer[i] - '0');
    // Held here, so that no run of digits wraps round into range.
    if (number > NUMBER_LIMIT) number = NUMBER_LIMIT;
  }
  return negative ? -number : number;
}

// The answer itself, not its number, is what goes into the settings entry.
int check_choice(std::string_view answer, int16_t low, int16_t high) {
  for (char c : answer)
    if (is_letter(c)) return 1;
  int number = answer_number(answer);
  return number < low || number > high ? 1 : 0;
}

Answer ask_accepted(const Question& question, bool use_default, std::size_t longest) {
  for (;;) {
    Answer answer = ask_choice(question.default_text, question.current_text, use_default);
    if (answer.length <= longest && check_choice(answer.view(), question.low, question.high) == 0) {
      write_text("\n");
      return answer;
    }
  }
}

Answer ask_field(EntryLine& entry, const Question& question, bool use_default, int fields_after) {
  Answer answer = ask_accepted(question, use_default, field_room(entry, fields_after * FIELD_RESERVE));
  join_fields(entry, {answer.view()});
  return answer;
}

std::size_t split_list(std::string_view answer, ListWords& words) {
  std::size_t count = 0;
  std::size_t i = 0;
  while (count < LIST_WORDS_MAX) {
    while (i < answer.size() && is_separator(answer[i])) ++i;
    if (i == answer.size()) break;
    std::size_t start = i;
    while (i < answer.size() && !is_separator(answer[i])) ++i;
    words[count++] = answer.substr(start, i - start);
  }
  return count;
}

void ask_list(EntryLine& entry, const Question& question, bool use_default) {
  for (;;) {
    Answer answer = ask_choice(question.default_text, question.current_text, use_default);
    ListWords words;
    std::size_t count = split_list(answer.view(), words);
    // Words that would take the entry past its limit are refused too.
    if (words_in_range(words, count, question) && join_fields(entry, words.data(), count)) {
      write_text("\n");
      return;
    }
  }
}
