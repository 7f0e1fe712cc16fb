// Keys without echo and without waiting, from the console on standard input.
//
// The console's line editing and echo are turned off at the first key test
// and the saved modes come back on every way out: normal exit, and Ctrl-C,
// Ctrl-Break or the console window closing, which end the program through
// the system's own handler once ours has restored the modes. Keys come from
// the C runtime's console reads, which give what a PC keyboard gives: ESC
// 27, Backspace 8, Enter 13, and a two-code sequence (0 or 0xE0, then the
// key's scan code) for an arrow, function or editing key, which is read
// whole as one ignored key. A console that gives the ESC key without its
// character (Wine's, on a terminal), which the C runtime then never
// reports, has it taken as ESC here.
#include <windows.h>
#include <conio.h>

#include <cstdlib>

#include "platform/terminal.h"
#include "platform/windows/windows_backend.h"

namespace {

constexpr int EXTENDED_KEY_LEAD = 0x00;
constexpr int EXTENDED_KEY_LEAD_E0 = 0xE0;
// Line input and echo are the console's own editing; mouse and window
// events would only wake a wait for keys.
constexpr DWORD COOKED_INPUT_MODES = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT;

enum class Console { unknown, raw, none };

Console console = Console::unknown;
HANDLE console_input = nullptr;
DWORD saved_mode = 0;
bool escape_taken = false;  // an ESC read from the console input, not yet handed on

void restore_console() {
  if (console == Console::raw) SetConsoleMode(console_input, saved_mode);
}

// Runs on a thread of its own when the user breaks in. Returning FALSE
// hands the event on to the system, which ends the program as usual.
BOOL WINAPI restore_on_break(DWORD) {
  restore_console();
  return FALSE;
}

void enter_raw_mode() {
  if (console != Console::unknown) return;
  console_input = GetStdHandle(STD_INPUT_HANDLE);
  if (console_input == nullptr || console_input == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(console_input, &saved_mode) || !SetConsoleMode(console_input, saved_mode & ~COOKED_INPUT_MODES)) {
    console = Console::none;
    return;
  }
  console = Console::raw;
  std::atexit(restore_console);
  SetConsoleCtrlHandler(restore_on_break, TRUE);
}

bool is_extended_lead(int code) { return code == EXTENDED_KEY_LEAD || code == EXTENDED_KEY_LEAD_E0; }

bool is_escape_without_character(const INPUT_RECORD& record) {
  const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  return record.EventType == KEY_EVENT && key.bKeyDown && key.wVirtualKeyCode == VK_ESCAPE && key.uChar.AsciiChar == 0;
}

}  // namespace

namespace plat {

bool keyboard_present() {
  enter_raw_mode();
  return console == Console::raw;
}

bool key_waiting() {
  enter_raw_mode();
  return console == Console::raw && windows::key_or_drop_other_input();
}

int read_key() {
  enter_raw_mode();
  // Without a console no key will ever come: read it as ESC, which ends an
  // interactive program instead of leaving it waiting for ever.
  if (console != Console::raw) return KEY_ESC;
  // Waited for here rather than inside _getch, which turns Ctrl-C into a
  // key while it waits: so Ctrl-C ends the program here as it does
  // everywhere else.
  while (!windows::key_or_drop_other_input()) {
    // A console that has gone away gives no more keys: read it as ESC.
    if (WaitForSingleObject(console_input, INFINITE) != WAIT_OBJECT_0) return KEY_ESC;
  }
  if (escape_taken) {
    escape_taken = false;
    return KEY_ESC;
  }
  int key = _getch();
  if (is_extended_lead(key)) {
    _getch();
    return KEY_IGNORED;
  }
  return key;
}

namespace windows {

HANDLE keyboard_handle() {
  enter_raw_mode();
  return console == Console::raw ? console_input : nullptr;
}

bool key_or_drop_other_input() {
  INPUT_RECORD record;
  DWORD count = 0;
  // _kbhit looks through all the input for a key; whatever comes before
  // one is read away, one event at a time, so that a key typed meanwhile
  // stays.
  while (!escape_taken && !_kbhit()) {
    if (!PeekConsoleInputA(console_input, &record, 1, &count) || count == 0) return false;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown && _kbhit()) break;  // it just came
    ReadConsoleInputA(console_input, &record, 1, &count);
    escape_taken = is_escape_without_character(record);
  }
  return true;
}

}  // namespace windows
}  // namespace plat
