// Keys without echo and without waiting, from the terminal on standard input.
//
// The terminal is taken into raw mode at the first key test while this
// program is in its foreground, and given back on every way out
// (terminal.cpp). Keys are translated to what a PC keyboard gives: the
// erase key is backspace, Enter is CR, and the escape sequence of an arrow,
// function or editing key is one ignored key (only a lone ESC is ESC).
// Keys already read are the program's to take even in the background; new
// ones are read only in the foreground.
#include <poll.h>
#include <unistd.h>

#include "platform/posix/posix_backend.h"
#include "platform/terminal.h"

namespace {

constexpr int STDIN_FD = 0;
constexpr int ESC_FOLLOW_MS = 50;  // a lone ESC: nothing follows within this time
constexpr int KEY_QUEUE_SIZE = 8;
constexpr int CSI_MAX_LENGTH = 16;  // bytes of one sequence we are willing to swallow

int queue[KEY_QUEUE_SIZE];
int queue_head = 0, queue_count = 0;

// A byte read ahead that belongs to the next key.
int held_byte = -1;

bool byte_within(int ms, unsigned char& byte) {
  if (held_byte >= 0) {
    byte = static_cast<unsigned char>(held_byte);
    held_byte = -1;
    return true;
  }
  if (!plat::posix::hold_terminal()) return false;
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
  if (b == plat::posix::terminal_erase_char() || b == 0x7F) b = plat::KEY_BACKSPACE;
  if (b == '\n') b = plat::KEY_ENTER;
  push_key(b);
  return true;
}

}  // namespace

namespace plat {

bool keyboard_present() { return isatty(STDIN_FD) == 1; }

bool key_waiting() {
  if (queue_count == 0) decode_one();
  return queue_count > 0;
}

int read_key() {
  while (queue_count == 0) {
    if (held_byte < 0) {
      // Without a terminal, or in the background, no key will come: read it
      // as ESC, which ends an interactive program instead of leaving it
      // waiting for ever.
      if (!posix::hold_terminal()) return KEY_ESC;
      pollfd p{STDIN_FD, POLLIN, 0};
      if (poll(&p, 1, -1) < 0) continue;  // a signal: the program may have been stopped meanwhile
    }
    // A terminal that has gone away gives no more keys: read it as ESC.
    if (!decode_one()) return KEY_ESC;
  }
  int key = queue[queue_head];
  queue_head = (queue_head + 1) % KEY_QUEUE_SIZE;
  --queue_count;
  return key;
}

namespace posix {

int keyboard_fd() { return hold_terminal() ? STDIN_FD : -1; }

bool keyboard_pending() { return queue_count > 0 || held_byte >= 0; }

}  // namespace posix
}  // namespace plat
