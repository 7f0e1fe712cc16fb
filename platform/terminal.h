// The terminal of the interactive programs: the screen of setup, and the
// keyboard, polled for keys without echo.
//
// Keys arrive as a PC keyboard gives them: the terminal's erase key reads as
// KEY_BACKSPACE, Enter as KEY_ENTER. The escape sequence that an arrow,
// function or editing key sends is one KEY_IGNORED, never ESC: only a lone
// ESC reads as KEY_ESC. When standard input is not a terminal no key is ever
// waiting and nothing is read from it; while the program runs in the
// background of the terminal's job control nothing is read from it either.
#pragma once

namespace plat {

// The screen.
void clear_screen();
void put_char(char c);

// The keyboard.
constexpr int KEY_IGNORED = 0;
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_ENTER = 13;
constexpr int KEY_ESC = 27;

// True when standard input is a terminal (on Windows a console) that keys
// can come from, whether the program runs in the foreground or not.
bool keyboard_present();
bool key_waiting();
// Waits for a key and returns it; KEY_ESC when none can come (no terminal,
// or the program is in the background).
int read_key();

}  // namespace plat
