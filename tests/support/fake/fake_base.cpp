// The fake's streams, environment, exit, clock and keyboard.
#include <deque>
#include <map>
#include <string>

#include "platform/process.h"
#include "platform/terminal.h"
#include "tests/support/fake/fake.h"
#include "tests/support/fake/fake_trace_file.h"

namespace {

struct TimedKey {
  uint64_t at_us;
  int key;
};

struct FakeBase {
  std::string out, err, both;
  bool out_terminal = false;
  bool out_is_error_stream = false;
  bool keyboard_present = true;
  std::map<std::string, std::string> env;
  uint64_t now_us = 0;
  std::vector<unsigned> delays;
  std::vector<unsigned> delays_us;
  std::deque<TimedKey> keys;
  std::vector<void (*)()> reset_hooks;
  bool err_terminal = false;
  std::string* err_sink = nullptr;
  unsigned key_polls = 0;
};

FakeBase& base() {
  static FakeBase b;
  return b;
}

}  // namespace

namespace fake {

void reset() {
  FakeBase& b = base();
  b.out.clear();
  b.err.clear();
  b.both.clear();
  b.out_terminal = false;
  b.out_is_error_stream = false;
  b.keyboard_present = true;
  b.env.clear();
  b.now_us = 0;
  b.delays.clear();
  b.delays_us.clear();
  b.keys.clear();
  b.err_terminal = false;
  b.err_sink = nullptr;
  b.key_polls = 0;
  reset_trace_file();
  for (auto hook : b.reset_hooks) hook();
}

void on_reset(void (*hook)()) {
  for (auto h : base().reset_hooks)
    if (h == hook) return;
  base().reset_hooks.push_back(hook);
}

const std::string& out_text() { return base().out; }
const std::string& err_text() { return base().err; }
const std::string& streams_text() { return base().both; }
void set_err_terminal(bool terminal) { base().err_terminal = terminal; }

void set_env(const std::string& name, const std::string& value) { base().env[name] = value; }
void set_out_terminal(bool terminal) { base().out_terminal = terminal; }
void unset_env(const std::string& name) { base().env.erase(name); }

uint64_t now_us() { return base().now_us; }
void advance_us(uint64_t us) { base().now_us += us; }
const std::vector<unsigned>& delays() { return base().delays; }
const std::vector<unsigned>& delays_us() { return base().delays_us; }

void push_keys(std::string_view keys) {
  for (char c : keys) base().keys.push_back({0, static_cast<unsigned char>(c)});
}
void push_key_at(uint64_t at_us, int key) { base().keys.push_back({at_us, key}); }

unsigned key_polls() { return base().key_polls; }
void set_keyboard_present(bool present) { base().keyboard_present = present; }

std::optional<uint64_t> next_key_time() {
  if (base().keys.empty()) return std::nullopt;
  return base().keys.front().at_us;
}

}  // namespace fake

namespace plat {

void out_to_error_stream() { base().out_is_error_stream = true; }
void out_write(std::string_view text) {
  if (base().out_is_error_stream) {
    err_write(text);
    return;
  }
  base().out.append(text);
  base().both.append(text);
}
void out_flush() {}
bool out_is_terminal() { return base().out_terminal; }
void err_to_text(std::string* sink) { base().err_sink = sink; }

void err_write(std::string_view text) {
  if (base().err_sink) {
    base().err_sink->append(text);
    return;
  }
  base().err.append(text);
  base().both.append(text);
}
bool err_is_terminal() { return base().err_terminal; }

const char* get_env(const char* name) {
  auto it = base().env.find(name);
  return it == base().env.end() ? nullptr : it->second.c_str();
}

uint64_t monotonic_ms() { return base().now_us / 1000; }

uint64_t monotonic_us() { return base().now_us; }

void delay_us(unsigned us) {
  base().delays_us.push_back(us);
  base().now_us += us;
}

void delay_ms(unsigned ms) {
  base().delays.push_back(ms);
  base().now_us += uint64_t{ms} * 1000;
}

bool keyboard_present() { return base().keyboard_present; }

bool key_waiting() {
  ++base().key_polls;
  return !base().keys.empty() && base().keys.front().at_us <= base().now_us;
}

int read_key() {
  auto& keys = base().keys;
  if (keys.empty()) throw ProcessEnd{-1};  // a test that waits for a key it never gave
  if (keys.front().at_us > base().now_us) base().now_us = keys.front().at_us;
  int key = keys.front().key;
  keys.pop_front();
  return key;
}

}  // namespace plat
