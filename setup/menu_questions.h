// The questions of the settings menus, each joining its answer to the
// entry being built.
#pragma once
#include <cstddef>

#include "common/settings.h"
#include "setup/answer.h"
#include "setup/entry_line.h"

// What an answer leaves free for each field still to come: a "," and two
// digits, the longest number any question takes. Without it a long answer
// could leave no room for the rest of the entry.
constexpr std::size_t FIELD_RESERVE = 3;

// Asks for one field, refusing an answer that would crowd out the
// fields_after fields still to come, and joins it.
Answer ask_field(EntryLine& entry, const Question& question, bool use_default, int fields_after);

// The current text of slot k (1 to 12).
inline const char* slot_text(const SettingSlots& slots, std::size_t k) { return slots[k - 1].data(); }

// Baud rate, parity, data bits and stop bits from slot first_slot on; asked
// for a serial port (port number 2 or more), fixed for a parallel one.
void serial_line_fields(EntryLine& entry, const SettingSlots& slots, std::size_t first_slot,
                        bool use_default, int port_number);
