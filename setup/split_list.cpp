#include <cstring>

#include "setup/trace_list.h"

namespace {

bool is_separator(char c) { return c == ',' || c == ' ' || c == '/'; }

}  // namespace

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

Answer current_list(const SettingSlots& slots, std::size_t first_slot) {
  Answer list;
  list.append(slots[first_slot - 1].data());
  for (std::size_t k = first_slot + 1; k <= SETTING_SLOTS && slots[k - 1][0] != '\0'; ++k) {
    list.append(",");
    list.append(slots[k - 1].data());
  }
  return list;
}
