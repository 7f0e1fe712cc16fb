// The POSIX backend's internals: what its files share among themselves,
// over the hooks each Unix provides (platform/posix/unix_hooks.h).
#pragma once
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "platform/files.h"
#include "platform/posix/replace.h"
#include "platform/posix/unix_hooks.h"
#include "platform/serial.h"

namespace plat::posix {

using plat::DevicePath;

// ---- The clock the backend's waits measure with.

// Microseconds on a clock that only moves forward.
int64_t monotonic_us();

// ---- What a signal that ends the program does first, before its default
// action: each part of the backend that leaves something behind on an
// abrupt end (the terminal in raw mode, a half-written file) adds the step
// that puts it right.

// Runs inside a signal handler: it may call only async-signal-safe functions
// (tcsetattr, unlink, close...) and read only state that is whole whenever a
// signal can come (static storage written before the step is added, or
// volatile sig_atomic_t flags).
using FatalSignalStep = void (*)();

// At most this many steps, each added once.
constexpr int MAX_FATAL_SIGNAL_STEPS = 8;

// From now on every signal whose default action ends the program runs step
// (after the steps added before it), then takes that default action. The
// first step added installs the handlers; a signal that is ignored when they
// are installed stays ignored, and one that already has a handler keeps it.
// A step already added is not added again.
void run_on_fatal_signal(FatalSignalStep step);

// ---- The terminal on standard input, as the keyboard holds it.

// True when standard input is a terminal in raw mode, ours to read. Takes it
// (echo, line editing and input translation off, reads that do not wait)
// when it is a terminal and this program is in its foreground; from the
// background the terminal's modes are never touched. Once taken, it is given
// back as it was on every way out and whenever the program is stopped, and
// taken again when the program goes on in the foreground.
bool hold_terminal();

// The erase key of the terminal, as set before the terminal was taken.
unsigned char terminal_erase_char();

// What the waits need to know about the keyboard: the descriptor to watch
// for keys (standard input in raw mode), or -1 when standard input is not a
// terminal; and whether a key is already decoded and waiting in the
// keyboard's own queue.
int keyboard_fd();
bool keyboard_pending();

// ---- The serial and printer ports.

// The state of a port whose device would not open, by the open's errno.
PortState port_state_of_error(int error);

// Who holds a port's device, and who may open it (port_holders.cpp). True
// when a live process holds a UUCP lock file on the device: the port is
// then busy, its holder named.
bool port_locked(PortInfo& info);
// Names the process that has a busy port's device open, where the system
// shows one.
void name_holder(PortInfo& info);
// Names the group that may read and write a device this user may not.
void name_group(PortInfo& info);
// True for a USB modem device, by either of its names (is_usb_modem_name).
bool lines_by_notification(const PortInfo& info);
// The names a device goes by, without their folders: the name it was given
// and that of the node it leads to (a name under /dev/serial/by-id/ leads
// to ttyUSB0), nullptr when it leads to none. The second lies in node.
struct DeviceNames {
  char node[PATH_MAX];
  const char* names[2];
};
void find_device_names(const char* path, DeviceNames& found);

// ---- The serial ports: the device behind each port, how it is found, and
// the open device of the one port in use.

enum class ModemLines { unknown, reported, none };

// Characters taken from the device at one read when more are waiting.
constexpr std::size_t INPUT_BUFFER_SIZE = 256;

// Line errors as the terminal passes them on with INPCK and PARMRK set
// (drivers/tty/n_tty.c): a character that came with a framing or parity
// error as 0xFF 0x00 and the character (n_tty_receive_parity_error), a
// break as 0xFF 0x00 0x00 (n_tty_receive_break), and a 0xFF that came as
// data doubled (n_tty_receive_char); an overrun is not passed on at all
// (n_tty_receive_overrun only logs it). A mark can be split between two
// reads, so the decoder keeps where it is.
constexpr uint8_t MARK_BYTE = 0xFF;
constexpr std::size_t INPUT_WORDS_MAX = INPUT_BUFFER_SIZE + 1;  // the words of one read
struct MarkDecoder {
  enum class State : uint8_t { data, escape, marked };  // after 0xFF; after 0xFF 0x00
  State state = State::data;
  uint16_t carried = 0;  // error bits counted while no word came, for the next word
  // The driver has marked errors of the kind: its counts of them tell
  // nothing more (and one counted just before its mark is read would be
  // told twice).
  bool frames_marked = false;
  bool breaks_marked = false;
};
// The driver's counts of what came over one read: known is false for a
// driver that keeps none (a pseudo-terminal, a PL2303).
struct CountedErrors {
  LineErrorCounts counts;
  bool known;
};
// Turns the bytes of one read into received words (the character, with the
// error bits of the service word); returns how many: never more than the
// bytes, and one more only where a 0xFF left by the read before is followed
// by what the terminal never writes after one (both are kept as they came). A marked character gets the framing bit, or
// the parity bit on a line with parity as the counts tell; a marked NUL is a break where the counts show one (both bits
// where there are no counts: a UART shows a break as a frame without its stop bit too). What the driver counted beyond
// the marks (cdc-acm counts framing and parity errors without marking a character) sets those bits on every word of the
// read, since which of them came with the error cannot be told, until the driver is seen to mark errors of that kind;
// an overrun, which loses characters without a mark, sets its bit on the read's first word.
std::size_t decode_line_errors(MarkDecoder& decoder, const uint8_t* bytes, std::size_t count, bool parity,
                               const CountedErrors& counted, uint16_t* words);

// Whether the device's driver counts line errors: not yet asked, counts,
// or keeps none.
enum class ErrorCounting : uint8_t { unknown, counted, none };

struct SerialDevice {
  int fd = -1;
  bool lost = false;  // the line has gone for good: nothing comes or goes again
  ModemLines lines = ModemLines::unknown;
  uint16_t modem_bits = 0;  // last modem status read
  int64_t modem_read_us = 0;
  bool modem_read_in_send = false;  // read while a character was on the line, for the next poll
  int64_t char_us = 0;              // line time of one character at the initialised rate; 0 before
  int64_t line_seen_us = -1;        // when a poll last found the line up, for the next line_lost; -1: ask anew
  int64_t quiet_seen_us = -1;       // when a poll or a read last left nothing waiting; -1: none
  bool sent_all = true;             // everything written has left the line (a finished send wait says so)
  // What this program wrote and has not yet seen leave, and when the last of
  // it will have had its character times on the line: the bounds of every
  // send wait, whatever the driver's own count says.
  int64_t unsent = 0;
  int64_t line_free_us = 0;
  std::array<uint16_t, INPUT_WORDS_MAX> input{};  // received words read from the device, not yet taken
  std::size_t input_next = 0;
  std::size_t input_end = 0;
  int64_t read_us = -1;                   // when the input was read
  std::size_t stream_chars = 0;           // read since the line was last quiet
  bool no_wire = false;                   // a pseudo-terminal: only the rate of its line is checked
  bool dsr_assumed = false;               // a device that reports no modem lines, run without the DSR check
  char driver[DRIVER_NAME_MAX + 1] = "";  // as the system names it, "" when it does not
  // How line errors reach the words (serial_line_errors.cpp).
  MarkDecoder marks{};
  bool parity = false;  // the line has a parity bit
  ErrorCounting counting = ErrorCounting::unknown;
  LineErrorCounts counted{};  // the driver's counts when the last read was taken
};

// Characters read from the device that the link has not yet received; none
// once the line is lost, since what was waiting goes with it.
inline std::size_t input_waiting(const SerialDevice& d) { return d.lost ? 0 : d.input_end - d.input_next; }

// The device of port 0 to 3 when that port is present, opened (and locked)
// at its first use, which closes whichever other port was open; nullptr
// when the port is absent or would not open (serial_port_info says why).
SerialDevice* serial_device(int port);
// Closes every device, so that the next use finds each port anew.
void close_serial_devices();

// Right after the open of a port's device, before anything moves its DTR:
// the driver is told not to hang the line up when DCD drops (CLOCAL) and
// to leave DTR up at the close (no HUPCL). A terminal keeps its settings
// from one open to the next, so a line left without CLOCAL (by another
// program, or `stty -clocal`) would be hung up at the first drop of DCD,
// and a cable that loops DTR back to DCD drops it with every DTR drop.
void keep_line_up(SerialDevice& device);
// Right before a close: a line at a rate whose close the driver sleeps
// long for (a PL2303 at 1200 baud or below) is moved to a fast rate once
// all that was written has left, so that a port the AUTO search gives up
// costs no 2 s of its own.
void leave_slow_rate(SerialDevice& device);

// The devices of the four ports. named[k] is what the port's own setting
// names: nullptr when nothing does (the port takes the next device found
// under root), "" for no port. Found devices skip any that a setting names.
// root ends in '/': "/" on the machine, a test folder holding dev/ and
// sys/class/tty/ otherwise.
void resolve_port_devices(const char* root, const char* const (&named)[SERIAL_PORTS],
                          DevicePath (&device)[SERIAL_PORTS]);

// Modem status bits (DSR, CTS, RI, DCD); DSR and CTS on where the device
// cannot report its lines. A fresh read, or one at most MODEM_CACHE_US old,
// or the one read_modem_lines_in_send made for this poll.
constexpr int64_t MODEM_CACHE_US = 1000;
uint16_t modem_status(SerialDevice& device, bool fresh);
// Reads the modem lines while a character just written is on the line, for
// the status poll that follows the send.
void read_modem_lines_in_send(SerialDevice& device);

// True once the line is lost: the terminal was hung up (the far end of a
// pseudo-terminal closed, a USB adapter was unplugged) or a call on it
// failed as calls fail on a device that is gone. A lost line never has a
// character waiting. A status poll or wait that has just found the line up
// answers the next question without a call of its own (note_line_seen).
bool line_lost(SerialDevice& device);
// How fresh a poll that found the line up must be to answer line_lost.
constexpr int64_t LINE_SEEN_FRESH_US = 1000;
void note_line_seen(SerialDevice& device);
// A status poll or a read that found nothing more waiting answers the
// status calls made soon after it (the link's loop asks twice in a row)
// without a call: a quarter of a character's time at 9600 baud. A
// character that came in between is seen by the next wait, which returns
// at once for it.
constexpr int64_t QUIET_SEEN_FRESH_US = 250;
// Reads what is waiting on the device into its input; false when nothing
// was read (the line may be lost since: see line_lost), or only part of a
// mark, whose rest the next read brings.
bool read_waiting(SerialDevice& device);

// Line errors of a device just initialised: the driver's counts from now on
// are told against these (serial_line_errors.cpp).
void start_error_counts(SerialDevice& device, bool parity);
// The words of bytes just read from the device into its input, with the
// driver's counts taken since the read before; returns how many.
std::size_t receive_bytes(SerialDevice& device, const uint8_t* bytes, std::size_t count);

// Takes note of a call on the device that failed with errno: the errors of
// a device that is gone (unplugged, hung up) make the line lost.
void note_failure(SerialDevice& device, int error);
// The same for a request to the driver that failed (an ioctl), of which
// only ENODEV and ENXIO say the device has gone.
void note_request_failure(SerialDevice& device, int error);

// ---- Files.

// The system's devices, and the process's own streams (/dev/stdout,
// /dev/fd/N), are named in this directory; with its separator.
constexpr std::string_view DEVICE_DIRECTORY = "/dev/";

// The same file, as two stats of it tell: its file system and its inode.
inline bool same_identity(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Writes all of bytes to fd, again after a signal cuts a write short; false
// when a write fails. Async-signal-safe.
bool write_all(int fd, const char* bytes, std::size_t length);

// What a path names that is no regular file (mode is its stat's), said as
// the reason it cannot be used as one: "a FIFO, not a file".
const char* not_a_file(mode_t mode);

// "dir/name" as its directory, into dir ("." for none, "/" for the root),
// and where its name begins; nullptr when the directory does not fit in
// size characters.
const char* dir_and_name(const char* path, char* dir, std::size_t size);

// Opens path to append to it: an existing file (through links), else a new
// one made under the name itself, never through a symbolic link to no
// file; created says which. Async-signal-safe; -1 when it does not open.
int open_for_appending(const char* path, bool& created);
// True when fd is the file that the last append_to_file of path wrote to,
// or, before any, the one path named when note_append_target was called.
// Async-signal-safe.
bool appended_before(int fd, const char* path);
void note_append_target(const char* path);

// An output written where it is (a device, a FIFO, a terminal); nullptr
// when it does not open.
TextFile* open_in_place(const char* path);
// True when the output path is written where it is rather than replaced:
// an existing device, FIFO or terminal, one of the process's own streams
// (/dev/stdout, /dev/fd/N), or a name directly in /dev/ that names nothing
// (a mistyped device is never made a file). A regular file, or a new name
// in a directory of files under /dev/ (/dev/shm), is replaced whole like
// any other output.
bool written_in_place(const char* path);

}  // namespace plat::posix

// A text file: a stdio stream, and for an output the new file it is written
// to and the name that file takes when it is whole.
struct plat::TextFile {
  std::FILE* fp = nullptr;
  int error = 0;                // errno of the first write, flush or commit that failed
  posix::NewFile new_file{};    // an output's, until it takes its name
  posix::ReplacePath target{};  // that name
};

namespace plat::posix {

// The first failure of a text file is the one reported.
inline void keep_error(TextFile& file, int error) {
  if (file.error == 0) file.error = error != 0 ? error : EIO;
}

}  // namespace plat::posix
