// What each system's backend provides, and what the shared sources give
// every backend: the file a port to another system starts from.
//
// The public headers beside this folder say what the tools get. The
// sources of platform/shared/ do what every system does alike (the ports'
// table, the printer's pending byte, the pieces an abrupt end writes, the
// reason a file did not open, the C library's environment and streams) and
// call the hooks below marked "each system's own"; a system's folder
// implements those and the rest of the public headers itself.
// platform/posix/unix_hooks.h adds what each Unix gives the POSIX
// backend.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "platform/abrupt_end.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "platform/serial.h"

// The abrupt end: the two pieces handed to append_at_abrupt_end and
// err_write_at_abrupt_end, which the system's handler writes out.
namespace plat::abrupt {

struct Piece {
  const char* volatile path = nullptr;  // nullptr: the error stream
  const char* volatile bytes = nullptr;
  const AbruptEndCount* volatile count = nullptr;
};

extern Piece error_piece;
extern Piece file_piece;

// How many bytes of the piece to write now; 0 when none.
inline long pending(const Piece& piece) { return piece.bytes && piece.count ? static_cast<long>(*piece.count) : 0; }

// Each system's own: installs the handler that writes the pieces, once.
void watch_abrupt_end();

}  // namespace plat::abrupt

// The console: what clears a screen that is a terminal (cursor home, then
// erase the whole display: ECMA-48).
namespace plat::console {

constexpr const char* CLEAR_SCREEN_SEQUENCE = "\x1b[H\x1b[2J";

}  // namespace plat::console

// Text files: why the last text_open_read or text_create failed, and the
// outputs text_create refuses before the system is asked.
namespace plat {

// The reason given for a path that names no regular file.
constexpr const char* NOT_REGULAR = "not a regular file";
// The reason given for an output to the standard output when the program
// was started with it closed (or not open for writing).
constexpr const char* STANDARD_OUTPUT_CLOSED = "the standard output is closed";

// Kept for open_error: reason, or the C library's text for errno when
// reason is null.
void note_open_error(const char* reason);
// Kept for open_error_note: a line (without its line end) on what lies
// behind the reason of the text_create that is failing.
void note_open_error_line(const char* line);

// Each system's own: the output text_create begins, for a path without a
// wildcard; nullptr when it cannot be created, with errno set when the
// system gave a reason.
TextFile* create_output(const char* path);

// Each system's own: a stream open for reading, as a text file of its
// kind; and a stream of a temporary file, open for reading and writing,
// that the system removes as it is closed (nullptr, errno set, when none
// can be made). text_open_string is made of the two.
TextFile* text_file_reading(std::FILE* fp);
std::FILE* open_temporary_stream();

// Where the final component of path begins, after its last directory
// separator; 0 for a path without one.
std::size_t name_start(const char* path);
// The name of a file beside the one path names, in out: path's directory,
// then prefix, path's final component and suffix (".NAME.lock"). false when
// it does not fit in size characters.
bool sibling_name(const char* path, const char* prefix, const char* suffix, char* out, std::size_t size);
// The lock file of a file's replacements (replace_lock), beside it.
constexpr const char* LOCK_FILE_PREFIX = ".";
constexpr const char* LOCK_FILE_SUFFIX = ".lock";

}  // namespace plat

// Text mode on disk for each system's writes: LF goes out as CR LF.
namespace plat::text_mode {

constexpr std::size_t WRITE_CHUNK = 512;

// Hands text to write_all (the system's write of a whole buffer: true when
// every byte went out) a chunk at a time; false at the first write that
// fails.
template <typename WriteAll>
bool write_text_mode(std::string_view text, WriteAll write_all) {
  // Room for a chunk that ends in CR LF past WRITE_CHUNK.
  std::array<char, WRITE_CHUNK * 2> chunk;
  std::size_t used = 0;
  for (char c : text) {
    if (c == '\n') chunk[used++] = '\r';
    chunk[used++] = c;
    if (used >= WRITE_CHUNK) {
      if (!write_all(chunk.data(), used)) return false;
      used = 0;
    }
  }
  return write_all(chunk.data(), used);
}

}  // namespace plat::text_mode

// The printer ports: the names of the ports, the status a port reads as,
// why a device did not open, and the byte a device did not take, which goes
// out before any other (shared/printer_pending.cpp).
namespace plat::printer_ports {

constexpr const char* PRINTER_ENV[PRINTER_PORTS] = {"UTILLPT1", "UTILLPT2"};

// A port without a device that opens: off line, timed out.
constexpr uint8_t PRINTER_ABSENT = PRINTER_TIMEOUT;
// A device without status lines that can take a byte.
constexpr uint8_t PRINTER_READY = PRINTER_SELECTED | PRINTER_NOT_BUSY;

// The longest one write to a printer device may take before it is given up
// and the byte kept to try again, whatever its driver does in the write.
// The sender looks at the keyboard at every status poll, with at most two
// tries between two looks (a byte, then a kept byte at the next poll): with
// the keyboard's own wait to tell a lone ESC from a key's sequence (50 ms),
// ESC is answered within 100 ms.
constexpr int PRINTER_WRITE_TIMEOUT_MS = 15;

// Kept for printer_port_info: why the port's device did not open.
void note_open_failure(int port, PortState state, const char* reason);
// Kept for printer_write_failure: a write to the port's device failed for
// good (not a device that is not ready), in the system's words.
void note_write_failure(int port, const char* reason);

// Each system's own, for a port in range.
// The device a port prints into when the environment names none.
const char* default_device(int port);
// Opens the port's device at first use and keeps it open for the run;
// false when it does not open, with note_open_failure told why.
bool open_device(int port);
// The status byte of a port whose device is open.
uint8_t device_status(int port);
// Up to n bytes, tried once, for at most PRINTER_WRITE_TIMEOUT_MS;
// returns how many the device took (0 when it took none or failed).
std::size_t write_now(int port, const uint8_t* bytes, std::size_t n);

}  // namespace plat::printer_ports

// The serial ports: the devices that settings lines name, how a port's
// verdict is written down, and which port is open (shared/serial_ports.cpp);
// how the modem lines a system reports make the status word. DTR
// (serial_set_dtr) and the service calls on an open port
// are each system's own, in full.
namespace plat::serial_ports {

// What names each port's device, before any settings line.
constexpr const char* DEVICE_ENV[SERIAL_PORTS] = {"UTILCOM1", "UTILCOM2", "UTILCOM3", "UTILCOM4"};

// The device a UTILCOMn= settings line names for the port ("" for no
// port), nullptr when no line does; see serial_set_configured_device.
const char* configured_device(int port);

// Writes the device into the verdict; false, with the port refused, when
// its name is longer than DEVICE_PATH_MAX (it is not cut into another).
bool set_device(PortInfo& info, const char* device);
// A new verdict, which the search does not pass over unless the system
// says so after it.
void set_state(PortInfo& info, PortState state, const char* reason);

// The verdict of the port table on a port in range, for the system to
// write down as it judges and opens the port's device.
PortInfo& port_info(int port);
// True when the port's device is open, opened now if the port is present,
// which closes whichever other port was open (unless the ports are side by
// side: serial_side_by_side); false when the port is
// absent or would not open (its verdict says why).
bool use_port(int port);
// Closes every device, so that the next use finds each port anew.
void close_ports();

// A modem line as the system reports it, and its bit in the status word.
template <typename SystemBits>
struct StatusLine {
  SystemBits system;
  uint16_t status;
};

template <typename SystemBits, std::size_t N>
uint16_t status_word(const StatusLine<SystemBits> (&lines)[N], SystemBits bits) {
  uint16_t status = 0;
  for (const StatusLine<SystemBits>& line : lines)
    if (bits & line.system) status |= line.status;
  return status;
}

// Each system's own.
// Judges the device of every port without opening it, writing each verdict
// into port_info.
void judge_devices();
// Opens the device of a present port; false, with the reason in its
// verdict, when it will not open.
bool open_device(int port);
// Closes the device of a port that is open.
void close_device(int port);

}  // namespace plat::serial_ports
