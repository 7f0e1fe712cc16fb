// The questions the menus ask, one input line each: the answer typed,
// whether it is taken, and the fields it gives the entry being built.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "setup/entry_line.h"

constexpr std::size_t ANSWER_MAX = 79;  // characters in one answer
using Answer = BoundedText<ANSWER_MAX>;

// Writes the question line offering default_text (use_default set) or
// current_text and returns what the user types up to CR; an empty answer
// takes the text offered. ESC ends the program with status 1.
Answer ask_choice(const char* default_text, const char* current_text, bool use_default);

// 0 when the answer holds no letter and its number lies in low..high.
int check_choice(std::string_view answer, int16_t low, int16_t high);

// The decimal number at the start of the answer, as check_choice reads it.
// Magnitudes beyond any 16-bit range are held at NUMBER_LIMIT.
constexpr int NUMBER_LIMIT = 100000;
int answer_number(std::string_view answer);

struct Question {
  const char* default_text;
  const char* current_text;
  int16_t low;
  int16_t high;
};

// Asks until check_choice takes an answer of at most longest characters,
// then ends the line.
Answer ask_accepted(const Question& question, bool use_default, std::size_t longest = ANSWER_MAX);

// Asks for one field, refusing an answer that would crowd out the
// fields_after fields still to come, and joins it.
Answer ask_field(EntryLine& entry, const Question& question, bool use_default, int fields_after);

constexpr std::size_t LIST_WORDS_MAX = 10;  // further words are ignored
using ListWords = std::array<std::string_view, LIST_WORDS_MAX>;

// Splits the answer at commas, blanks and "/" (a run of them counts as
// one) into at most LIST_WORDS_MAX words, which point into the answer.
// Returns the number of words.
std::size_t split_list(std::string_view answer, ListWords& words);

// Asks for a list of trace colours or pens on one line until every word is
// in range and the words fit the entry, and joins them.
void ask_list(EntryLine& entry, const Question& question, bool use_default);
