// The modes of the terminal a program runs on, compared field by field.
#pragma once
#include <termios.h>

#include <string>

// The modes a new pseudo-terminal starts with: those of a PtySession's
// terminal before its program changes anything.
termios new_terminal_modes();

// Empty when the two are the same modes, else the fields that differ.
std::string modes_difference(const termios& before, const termios& after);
