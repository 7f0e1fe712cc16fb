// Keys without echo and without waiting, from the terminal on standard input.
//
// The terminal is put into non-canonical mode at the first key test and
// restored on every way out: normal exit, and the signals that would skip
// atexit handlers. Keys are translated to what a PC keyboard gives: the
// erase key is backspace, Enter is CR, and the escape sequence of an arrow,
// function or editing key is one ignored key (only a lone ESC is ESC).
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>
#include <cstdlib>

#include "platform/keyboard.h"
#include "platform/posix/posix_keyboard.h"

namespace {

constexpr int STDIN_FD = 0;
constexpr int ESC_FOLLOW_MS = 50;  // a lone ESC: nothing follows within this time
constexpr int KEY_QUEUE_SIZE = 8;
constexpr int CSI_MAX_LENGTH = 16;  // bytes of one sequence we are willing to swallow

enum class Terminal { unknown, raw, none };

Terminal terminal = Terminal::unknown;
termios saved_termios;
unsigned char erase_char = 0x7F;

int queue[KEY_QUEUE_SIZE];
int queue_head = 0, queue_count = 0;

void restore_terminal() {
  if (terminal == Terminal::raw) tcsetattr(STDIN_FD, TCSANOW, &saved_termios);
}

void restore_and_reraise(int sig) {
  restore_terminal();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void enter_raw_mode() {
  if (terminal != Terminal::unknown) return;
  if (!isatty(STDIN_FD) || tcgetattr(STDIN_FD, &saved_termios) != 0) {
    terminal = Terminal::none;
    return;
  }
  erase_char = saved_termios.c_cc[VERASE];
  termios raw = saved_termios;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FD, TCSANOW, &raw) != 0) {
    terminal = Terminal::none;
    return;
  }
  terminal = Terminal::raw;
  std::atexit(restore_terminal);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(sig, restore_and_reraise);
}

// A byte read ahead that belongs to the next key.
int held_byte = -1;

bool byte_within(int ms, unsigned char& byte) {
  if (held_byte >= 0) {
    byte = static_cast<unsigned char>(held_byte);
    held_byte = -1;
    return true;
  }
  pollfd p{STDIN_FD, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0 || !(p.revents & POLLIN)) return false;
  return read(STDIN_FD, &byte, 1) == 1;
}

void push_key(int key) {
  if (queue_count == KEY_QUEUE_SIZE) return;
  queue[(queue_head + queue_count++) % KEY_QUEUE_SIZE] = key;
}

// Swallows the rest of an escape sequence whose ESC has been read.
void swallow_sequence(unsigned char introducer) {
  unsigned char b;
  if (introducer == 'O') {  // SS3: one more byte
    byte_within(ESC_FOLLOW_MS, b);
    return;
  }
  if (introducer != '[') return;  // ESC + key (Alt): nothing more
  for (int i = 0; i < CSI_MAX_LENGTH && byte_within(ESC_FOLLOW_MS, b); ++i)
    if (b >= 0x40 && b <= 0x7E) return;  // final byte
}

// Reads what is waiting on the terminal and decodes one key into the queue;
// false when nothing could be read.
bool decode_one() {
  unsigned char b;
  if (!byte_within(0, b)) return false;
  if (b == plat::KEY_ESC) {
    unsigned char next;
    if (!byte_within(ESC_FOLLOW_MS, next)) {
      push_key(plat::KEY_ESC);
      return true;
    }
    if (next == plat::KEY_ESC) {  // ESC pressed twice: the first is a lone ESC
      held_byte = next;
      push_key(plat::KEY_ESC);
      return true;
    }
    swallow_sequence(next);
    push_key(plat::KEY_IGNORED);
    return true;
  }
  if (b == erase_char || b == 0x7F) b = plat::KEY_BACKSPACE;
  if (b == '\n') b = plat::KEY_ENTER;
  push_key(b);
  return true;
}

}  // namespace

namespace plat {

bool key_waiting() {
  enter_raw_mode();
  if (terminal != Terminal::raw) return false;
  if (queue_count == 0) decode_one();
  return queue_count > 0;
}

int read_key() {
  enter_raw_mode();
  // Without a terminal no key will ever come: read it as ESC, which ends
  // an interactive program instead of leaving it waiting for ever.
  if (terminal != Terminal::raw) return KEY_ESC;
  while (queue_count == 0) {
    pollfd p{STDIN_FD, POLLIN, 0};
    if (held_byte < 0 && poll(&p, 1, -1) < 0) continue;
    // A terminal that has gone away gives no more keys: read it as ESC.
    if (!decode_one()) return KEY_ESC;
  }
  int key = queue[queue_head];
  queue_head = (queue_head + 1) % KEY_QUEUE_SIZE;
  --queue_count;
  return key;
}

namespace posix {

int keyboard_fd() {
  enter_raw_mode();
  return terminal == Terminal::raw ? STDIN_FD : -1;
}

bool keyboard_pending() { return queue_count > 0 || held_byte >= 0; }

}  // namespace posix
}  // namespace plat
