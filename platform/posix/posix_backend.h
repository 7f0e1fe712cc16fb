// The POSIX backend's own declarations: first what each Unix gives it (its
// parallel-port driver, its console, its wait finer than a millisecond, its
// own fatal signals, how its serial devices are found: platform/linux/
// implements these for Linux, and another Unix needs its own versions of
// these alone), then what the backend's files share among themselves.
#pragma once
#include <poll.h>
#include <sys/types.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/files.h"
#include "platform/serial.h"

namespace plat::posix {

using plat::DevicePath;

// ---- What each Unix provides.

// The printer status byte as the status lines of a printer device give it
// (the time-out bit aside); false when fd is not a device that reports its
// lines.
bool printer_status_lines(int fd, uint8_t& status);
// Makes a write to a printer device that is out of paper, off line or in
// error fail at once rather than after the driver's own wait. True when
// that setting outlives the open file and was not on before: the caller
// then undoes it with printer_fail_as_before before the program ends.
bool printer_fail_at_once(int fd);
void printer_fail_as_before(int fd);

// True when a character device, by its number, is one the system writes its
// console to.
bool is_system_console(dev_t device);

// poll with a time-out in microseconds.
int poll_us(pollfd* fds, nfds_t count, int64_t timeout_us);
// Has every timed wait of the program (poll_us, delay_ms) end as close to
// its time as the system can, for the rest of the run; once is enough.
void use_fine_timer();

// The signals beyond the POSIX ones whose default action ends a program on
// this system. Writes at most room of them into signals and returns how
// many it wrote.
int system_fatal_signals(int* signals, int room);

// The serial devices under root in the order ports take them: UARTs the
// kernel knows a type for, then USB adapters, then USB modems (CDC ACM),
// each by number, never the console. Returns how many, at most max.
constexpr std::size_t FOUND_DEVICES_MAX = 16;
std::size_t find_serial_devices(const char* root, DevicePath* found, std::size_t max);

// False for a UART slot that the kernel lists with no UART behind it (a
// port type of "unknown"); true for every other device.
bool uart_behind(const char* root, const char* path);
// True when the character device is a terminal by its number, found
// without opening it.
bool is_terminal_device(dev_t device);
// True when it is a pseudo-terminal, by its number: a device with no wire,
// whose character size and parity the system keeps as it likes (Linux's
// pty forces 8 bits and no parity).
bool is_pseudo_terminal(dev_t device);
// A device node (st_dev, st_ino of the node) and whether some open file
// holds an advisory lock on it, found without opening it. The system's
// list of locks is read once for all the nodes (it is slow to read on some
// machines: 25 ms on these).
struct NodeLock {
  dev_t node_fs;
  ino_t node;
  bool locked;
};
void find_locked_nodes(NodeLock* nodes, std::size_t count);

// The line errors a serial device's driver has counted since it was loaded
// (Linux: TIOCGICOUNT); false when the driver keeps no such counts or the
// device does not answer. An overrun is the UART's or a buffer's alike.
struct LineErrorCounts {
  uint64_t frame = 0;
  uint64_t parity = 0;
  uint64_t breaks = 0;
  uint64_t overrun = 0;
};
bool line_error_counts(int fd, LineErrorCounts& counts);

// What a replacement could not keep of the file it replaced.
constexpr unsigned LOST_OWNER = 0x01;
constexpr unsigned LOST_GROUP = 0x02;
constexpr unsigned LOST_ATTRIBUTES = 0x04;  // extended attributes
constexpr unsigned LOST_ACL = 0x08;         // the access control list
// Gives the new file of a replacement, open as new_fd, the extended
// attributes and the access control list of the file at old_path; returns
// the LOST_ bits of what could not be given.
unsigned copy_extended_attributes(const char* old_path, int new_fd);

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
// by what the terminal never writes after one (both are kept as they came). A marked character gets the framing bit, or the parity bit on a
// line with parity as the counts tell; a marked NUL is a break where the
// counts show one (both bits where there are no counts: a UART shows a
// break as a frame without its stop bit too). What the driver counted
// beyond the marks (cdc-acm counts framing and parity errors without
// marking a character) sets those bits on every word of the read, since
// which of them came with the error cannot be told, until the driver is
// seen to mark errors of that kind; an overrun, which loses characters
// without a mark, sets its bit on the read's first word.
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
  int64_t char_us = 0;  // line time of one character at the initialised rate; 0 before
  int64_t line_seen_us = -1;  // when a poll last found the line up, for the next line_lost; -1: ask anew
  int64_t quiet_seen_us = -1;  // when a poll or a read last left nothing waiting; -1: none
  bool sent_all = true;  // everything written has left the line (a finished send wait says so)
  // What this program wrote and has not yet seen leave, and when the last of
  // it will have had its character times on the line: the bounds of every
  // send wait, whatever the driver's own count says.
  int64_t unsent = 0;
  int64_t line_free_us = 0;
  std::array<uint16_t, INPUT_WORDS_MAX> input{};  // received words read from the device, not yet taken
  std::size_t input_next = 0;
  std::size_t input_end = 0;
  int64_t read_us = -1;  // when the input was read
  std::size_t stream_chars = 0;  // read since the line was last quiet
  bool no_wire = false;  // a pseudo-terminal: only the rate of its line is checked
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

// ---- Files that must not outlive a program that a signal ends before it
// has finished them: the new files of replacements not yet renamed.

// Notes path for removal; the note's number, or -1 when there is no room
// (the file is then left behind by a signal, as by a crash). The first note
// sets up the removal on every signal that ends a program by default and
// is not ignored.
int note_unfinished(const char* path);
void forget_unfinished(int note);

// Removes every noted file. Async-signal-safe: a handler of a signal that
// ends the program calls it before it lets the signal take its course.
void remove_unfinished_files();

// ---- The steps that replace a file whole, shared by the settings save and
// the programs' outputs: the new text goes to a new file beside the file
// really replaced, which takes its name in one rename, so that at no moment
// does the name hold a partly written file.

// A new file is named after the one it replaces, with "." before the name
// (hidden: the wildcard search never yields it) and ".PID.XXXXXX" after it:
// the writer's process id, so that a later run can tell a file left behind
// by a writer that is gone (killed, or on a crash), and six random
// characters.
constexpr std::size_t PID_DIGITS_MAX = 10;
constexpr std::size_t NEW_FILE_NAME_EXTRA = 1 + 1 + PID_DIGITS_MAX + 7;
using ReplacePath = std::array<char, PATH_MAX + NEW_FILE_NAME_EXTRA + 1>;

// The new file of a replacement, from its creation until it takes the old
// file's name or is removed.
struct NewFile {
  int fd = -1;
  int note = -1;         // its place among the files a signal removes
  bool pending = false;  // created, and neither renamed nor removed yet
  ReplacePath path{};
};

// The file that a write to path really replaces: the target of a symbolic
// link (of the last link of a chain), else path itself. dangling is set when
// a link leads to no file. false when the path is too long or links loop.
bool replaced_file(const char* path, ReplacePath& target, bool& dangling);
// A file that exists may be replaced only when it is a regular file that
// may be written, as opening it for writing would require.
bool may_replace(const char* target);
// Creates the new file beside target, noted for removal should a signal
// end the program, once it has removed the new files of target that
// writers which are gone left behind. false (errno says why) when it cannot
// be created.
bool create_new_file(const char* target, NewFile& file);
// Removes the new files of target whose writers are gone.
void remove_left_over_files(const char* target);
// After create_new_file failed for target, the file path names: when the
// file may be written but its directory may not, notes for open_error_note
// that the directory is the reason. errno is kept.
void note_unwritable_directory(const char* path, const char* target);
// True when the rename over target will be refused: target is a file of
// another user's in a directory with the sticky bit that is not this
// user's either, and the user is not privileged.
bool sticky_refuses(const char* target);
// Gives the new file the mode, the group where the user is in it, the owner
// where the user may, the extended attributes and the access control list
// of the file it replaces, with a note line on the error stream for each
// that it cannot keep; one that replaces nothing gets 0666 less the umask.
bool take_old_mode(int fd, const char* target);
// Renames the new file over target. false (errno says why) when it cannot.
bool rename_new_file(NewFile& file, const char* target);
// Removes the new file; the file it was to replace is untouched.
void remove_new_file(NewFile& file);

// Why the last replacement or lock of a file failed, for replace_error:
// errno, or one of these reasons of the backend's own.
constexpr int DANGLING_LINK = -1;  // a symbolic link that leads to no file
constexpr int LOCK_HELD = -2;      // another program held the lock all the while
void keep_replace_error(int error);

}  // namespace plat::posix

// A text file: a stdio stream, and for an output the new file it is written
// to and the name that file takes when it is whole.
struct plat::TextFile {
  std::FILE* fp = nullptr;
  int error = 0;                 // errno of the first write, flush or commit that failed
  posix::NewFile new_file{};     // an output's, until it takes its name
  posix::ReplacePath target{};   // that name
};

namespace plat::posix {

// The first failure of a text file is the one reported.
inline void keep_error(TextFile& file, int error) {
  if (file.error == 0) file.error = error != 0 ? error : EIO;
}

}  // namespace plat::posix
