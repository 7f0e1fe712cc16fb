#include "setup/menu_questions.h"
#include "setup/screen_text.h"
#include "setup/trace_list.h"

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

namespace {

bool words_in_range(const ListWords& words, std::size_t count, const Question& question) {
  for (std::size_t i = 0; i < count; ++i)
    if (check_choice(words[i], question.low, question.high) != 0) return false;
  return true;
}

}  // namespace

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
