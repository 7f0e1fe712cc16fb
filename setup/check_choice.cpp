// Whether an answer is taken: no letters, and its number in range. The
// answer itself, not its number, is what goes into the settings entry.
#include "setup/answer.h"

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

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

int check_choice(std::string_view answer, int16_t low, int16_t high) {
  for (char c : answer)
    if (is_letter(c)) return 1;
  int number = answer_number(answer);
  return number < low || number > high ? 1 : 0;
}
