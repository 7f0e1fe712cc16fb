// The list of trace colours or pens typed on one line.
#pragma once
#include <array>
#include <cstddef>
#include <string_view>

#include "common/settings.h"
#include "setup/answer.h"
#include "setup/entry_line.h"

constexpr std::size_t LIST_WORDS_MAX = 10;  // further words are ignored
using ListWords = std::array<std::string_view, LIST_WORDS_MAX>;

// Splits the answer at commas, blanks and "/" (a run of them counts as
// one) into at most LIST_WORDS_MAX words, which point into the answer.
// Returns the number of words.
std::size_t split_list(std::string_view answer, ListWords& words);

// The current list: slot first_slot, then every following slot up to the
// first empty one, with a "," between each two.
Answer current_list(const SettingSlots& slots, std::size_t first_slot);

// Asks for the list until every word is in range low..high and the words
// fit the entry, and joins them.
void ask_list(EntryLine& entry, const Question& question, bool use_default);
