// An exchange and one port's open as records that go on step by step and
// hand back each wait instead of waiting, so that the AUTO search can wait
// on several ports at once. link_exchange and link_open drive them on one
// port, waiting as each asks: the byte stream on a line is the same
// whichever drives it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "link/link.h"

struct Exchange {
  const char* command;
  std::size_t length;
  std::size_t sent;
  uint16_t last;  // last received word
  uint32_t idle;  // quiet passes in a row
  bool invalid;
  bool may_send;  // XON state
  std::size_t reply_length;
  ReplyWindow window;
  bool heard;             // a character of a reply came in: the quiet window applies
  uint64_t out_ms;        // when the command was all out
  uint64_t pace_from_us;  // the pause before the next character runs from here
  ReplyBuffer* reply;
  int port;
  bool bounded;  // its bound ended it
  // A probe of a port's open: a command held back by XOFF ends at the
  // bound too, as no instrument holds a probe (a stray XOFF from another
  // device, or noise at a wrong rate, would otherwise hold it for ever). A
  // transfer's command waits for XON as long as the instrument holds it.
  bool hold_bounded;
  bool held;  // the wait handed to the caller is one for XON
};

void exchange_start(Exchange& x, const char* command, ReplyBuffer& reply, int port, ProgressOf shown);
// Goes on until the exchange is over (0) or would wait on its line (its
// quiet line, or XON): then the most passes it waits, which the caller
// waits out on the line and hands to exchange_waited.
uint32_t exchange_go_on(Exchange& x);
void exchange_waited(Exchange& x, unsigned passes);
// The end of an exchange that is over: as link_exchange returns.
int16_t exchange_finish(Exchange& x, ExchangeEnd* end);

// The keyboard asked for ESC, as an exchange asks it.
void link_check_keyboard();

enum class OpenStep { start, settle, modem, rate, wake, query, done };

// What a port's open waits for next: passes on its line (on_line), or the
// settling's milliseconds, which no character ends; nothing once done.
struct OpenWait {
  uint32_t passes = 0;
  bool on_line = false;
  unsigned settle_ms = 0;
  bool done() const { return passes == 0 && settle_ms == 0; }
};

struct PortOpen {
  int port = 0;
  uint16_t options = 0;
  int baud_choice = CHOICE_AUTO;
  OpenStep step = OpenStep::start;
  uint64_t settle_from_us = 0;
  int rate = 0;  // the candidate being tried
  uint64_t drain_from_ms = 0;
  uint64_t drain_bound_ms = 0;
  int16_t result = EXCHANGE_CLEAN;
  int16_t status = LINK_READY;  // once done
  OpenAttempt found;
  ReplyBuffer reply{};
  Exchange x{};
};

void port_open_start(PortOpen& o, int port, uint16_t options, int baud_choice);
OpenWait port_open_go_on(PortOpen& o);
// passes went by in a wait on the port's line.
void port_open_waited(PortOpen& o, const OpenWait& wait, unsigned passes);
