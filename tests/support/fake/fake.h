// Control of the scripted fake platform that unit tests link: an in-memory
// file system, captured streams, a clock that moves only when the code waits,
// scripted keys. Serial ports and printer ports have control headers of
// their own (fake_serial.h, fake_printer.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A test catches plat::ProcessEnd where a program would end.
#include "platform/process.h"

namespace fake {

// Back to a clean platform: no files, no output, empty environment, clock at
// 0, no keys. Other fakes register their own reset with on_reset.
void reset();
void on_reset(void (*hook)());

// Streams.
const std::string& out_text();
const std::string& err_text();
const std::string& streams_text();  // both, in the order written
// The name under which file() holds what an output written to the standard
// output received (bytes as they would leave, CR LF).
constexpr const char* STANDARD_OUTPUT = "(standard output)";
// Whether the error stream passes for a terminal; not after reset.
void set_err_terminal(bool terminal);

// Files, bytes as on disk. The fake directory lists files in the order they
// were first created.
void set_file(const std::string& path, std::string_view bytes);
std::optional<std::string> file(const std::string& path);
bool file_exists(const std::string& path);
void remove_file(const std::string& path);
void refuse_open(const std::string& path);  // opening or creating it fails
int open_file_count();
// Every name in the directory, in its order; an output's new file has a
// hidden name beside its own until it is committed.
std::vector<std::string> file_names();
// A device, FIFO or terminal at path: never read as a file, written in
// place after what it already holds, never found by a search.
void set_device(const std::string& path);
// other_name names the file at path too: a link, or a file system that
// ignores case. Other spellings of one path ("./x", "d/../x") need none.
void same_file_as(const std::string& other_name, const std::string& path);
// Every write to the output named path fails from now on, for reason.
void fail_writes(const std::string& path, const std::string& reason);
// Another program holds the replace lock of path's file from now on.
void hold_replace_lock(const std::string& path);
bool replace_lock_held(const std::string& path);

// Environment.
void set_env(const std::string& name, const std::string& value);
// Standard output as a terminal (it is not, after reset).
void set_out_terminal(bool terminal);
void unset_env(const std::string& name);

// Clock, in microseconds since reset.
uint64_t now_us();
void advance_us(uint64_t us);
// Every plat::delay_ms call, in order, and every plat::delay_us call.
const std::vector<unsigned>& delays();
const std::vector<unsigned>& delays_us();

// Keyboard. A key pushed with a time becomes waiting once the clock reaches it.
void push_keys(std::string_view keys);
void push_key_at(uint64_t at_us, int key);
// Whether standard input passes for a terminal; it does after reset.
void set_keyboard_present(bool present);
// How often plat::key_waiting was asked since reset.
unsigned key_polls();
// Earliest time a queued key becomes waiting, if any (for fakes that wait).
std::optional<uint64_t> next_key_time();

// Screen. Characters go to the captured standard output; for every
// plat::clear_screen call, in order, the length the standard output had
// then.
const std::vector<std::size_t>& screen_clears();

}  // namespace fake
