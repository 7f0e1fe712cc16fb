// A model of the hardware a pseudo-terminal and a plain file cannot show,
// put between the programs and the kernel by LD_PRELOAD for end-to-end
// tests: a UART (modem lines, a transmitter that sends at the line rate,
// its line status, an unplugged adapter) in front of a pseudo-terminal, and
// a printer port behind the parallel-port or the USB printer driver (its
// status lines over time, writes taken, refused or slept in, one open at a
// time) in front of a file that records what the printer took.
//
// The model reads its script from the file that Q57_HW_MODEL names (see
// model_setup.cpp) and writes what happened, with microseconds of the
// monotonic clock, to each device's log. The programs are not rebuilt and
// know nothing of it.
#pragma once
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace hw {

constexpr const char* SCRIPT_ENV = "Q57_HW_MODEL";
constexpr std::size_t PATH_MAX_CHARS = 255;
constexpr int DEVICES_MAX = 4;
constexpr int EVENTS_MAX = 8;
constexpr std::size_t TX_QUEUE_MAX = 4096;  // what a driver's output buffer holds

// Modem lines as TIOCMGET reports them.
enum : int { LINE_DSR = TIOCM_DSR, LINE_CTS = TIOCM_CTS, LINE_DCD = TIOCM_CD, LINE_RI = TIOCM_RI };

// The status register of a parallel port, as LPGETSTATUS reports it.
enum : int {
  LP_NOT_BUSY = 0x80,
  LP_NOT_ACK = 0x40,
  LP_PAPER_OUT = 0x20,
  LP_SELECTED = 0x10,
  LP_NOT_ERROR = 0x08,
};

enum class Kind { none, uart, lpt };
// What stands behind a UART's device: the driver decides what its output
// count, its line status and its modem lines say (see uart_profiles.cpp).
enum class Profile { uart16550, generic, ftdi, cp210x, cdc_acm, ch341 };
// The part behind a cp210x profile, as cp210x.c tells them apart by their
// part number: what each can set (see termios.cpp).
enum class Cp210xPart { cp2101, cp2102, cp2103, cp2104, cp2105_eci, cp2105_sci, cp2108, cp2102n };
// A line error the script puts on characters coming from the far end.
enum class LineError { none, framing, parity, brk, overrun };
// When a cdc-acm device sends its serial-state notification, the only
// source of the DSR, DCD and RI that its driver reports.
enum class Notify { on_change, at_open, never };
// The line-error counts a driver keeps, as TIOCGICOUNT reports them.
struct ErrorCounts {
  int frame = 0, parity = 0, brk = 0, overrun = 0, buf_overrun = 0;
};

// What a scripted event counts: characters that have left the UART's
// transmitter, characters the program has read, bytes the printer took,
// writes the program made to the printer (each counted as it comes, before
// the driver looks at the printer).
enum class Count { sent, received, accepted, offered };
// The driver behind a printer port (see lpt.cpp): the parallel-port
// driver, drivers/char/lp.c, or the USB printer driver,
// drivers/usb/class/usblp.c.
enum class PrinterDriver { lp, usblp };
// What usblp hands the printer in one transfer at most (USBLP_BUF_SIZE).
constexpr std::size_t USBLP_TRANSFER_MAX = 8192;

struct Event {
  Count count;
  uint64_t after;  // the event comes once the count reaches this
  int lines;       // the modem lines, or the printer's status lines, from then on
  int64_t for_us;  // how long; 0: for good
  bool unplug;     // the adapter is pulled out (for good)
  bool fired;
  int64_t until_us;        // while fired: when the lines go back
  bool hung_up;            // an unplug that the tty layer has hung up (see unplug.cpp)
  LineError error;         // the characters that come next carry this line error
  int error_chars;         // how many of them
  int failed_modem_reads;  // the next this many modem-line reads fail (see uart_profiles.cpp)
  bool stall;              // the device takes no character, for for_us (see uart.cpp)
};

struct Device {
  Kind kind = Kind::none;
  char path[PATH_MAX_CHARS + 1] = "";
  int log_fd = -1;
  int base_lines = 0;  // modem input lines, or printer status lines, before any event
  int open_error = 0;  // errno that opening the device fails with; 0: it opens
  Profile profile = Profile::uart16550;
  Event events[EVENTS_MAX]{};
  int event_count = 0;

  // While open.
  int fd = -1;
  int control_lines = TIOCM_DTR | TIOCM_RTS;  // set by the program; an open raises both
  std::atomic<bool> unplugged{false};
  uint64_t sent = 0, received = 0, accepted = 0;
  bool lp_abort = false;  // a printer's LPABORT: a fault fails a write at once

  // The transmitter: bytes written and not yet sent, sent one at a time at
  // the line rate by a thread of the model's own.
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t wake = PTHREAD_COND_INITIALIZER;
  pthread_t thread{};
  bool thread_running = false;
  bool closing = false;
  int64_t closing_us = 0;  // when the program closed the device
  uint8_t queue[TX_QUEUE_MAX]{};
  int64_t queued_us[TX_QUEUE_MAX]{};  // when each was written
  std::size_t queue_head = 0, queue_count = 0;
  int64_t char_us = 0;  // line time of one character at the rate the program set
  // An FTDI adapter's last status packet: when, and whether its transmitter
  // was empty then.
  int64_t status_packet_us = 0;
  bool status_packet_empty = true;

  // The line settings as the driver holds them, which tcgetattr reports:
  // the pseudo-terminal's at the first use, the script's CLOCAL put in,
  // then each tcsetattr as the driver takes it; kept from one open to the
  // next, as a terminal keeps them (see termios.cpp).
  Cp210xPart cp210x_part = Cp210xPart::cp2102;
  // ch341: the chip's version, as ch341_configure reads it (the script's
  // "ch341-version"); below CH341_LCR_VERSION the driver never writes the
  // frame (see uart_profiles.cpp).
  unsigned ch341_version = 0x31;
  // ftdi: the serial flag ASYNC_LOW_LATENCY as the driver keeps it, from
  // one open to the next; the script's "low-latency refused" fails its
  // setting with EPERM.
  bool low_latency = false;
  bool low_latency_refused = false;
  int clocal_at_first = -1;  // the script's "clocal": 1 on, 0 off; -1: as the pseudo-terminal has it
  bool termios_known = false;
  termios held_termios{};
  // DCD as the driver last saw it (see carrier.cpp).
  bool dcd_follows_dtr = false;  // a cable that loops DTR back to DCD
  bool carrier_on = false;
  int64_t carrier_seen_us = 0;
  // The receiving side (line_errors.cpp): the input modes and the rate the
  // program set, the rate the far end sends at (0: the line's own), the
  // line error the script has put on the characters still to come, and the
  // driver's counts.
  tcflag_t input_modes = 0;
  unsigned line_baud = 0;
  unsigned far_baud = 0;
  LineError error_due = LineError::none;
  int error_chars_left = 0;
  ErrorCounts counts{};
  // cdc-acm: when the device notifies its lines, and what it last notified.
  Notify notify = Notify::on_change;
  int notified_lines = 0;
  // Modem-line reads still to fail, as a failed control transfer fails
  // them.
  int modem_reads_to_fail = 0;
  // Until then the device takes nothing written to it.
  int64_t stalled_until_us = 0;
  // With unplugged: the tty layer has hung the open file up.
  std::atomic<bool> hung_up{false};

  // A printer port's driver and what the script changes of it.
  PrinterDriver driver = PrinterDriver::lp;
  bool abort_refused = false;  // LPABORT fails (EINVAL): the driver keeps its own waits
  int time_scale = 1;          // the driver's own waits last 1/time_scale of their time
  // While open: the writes offered, the lock that stands for the driver's
  // busy bit (-1: none), and usblp's transfer in flight.
  uint64_t offered = 0;
  int busy_fd = -1;
  std::size_t transfer_length = 0;
  uint8_t transfer[USBLP_TRANSFER_MAX]{};
};

// A script's word for a value, and the value of a word found in a table of
// them; false for a word not in it.
template <typename T>
struct Named {
  const char* name;
  T value;
};
template <typename T, std::size_t N>
bool value_of_name(const Named<T> (&table)[N], const char* name, T& value) {
  for (const Named<T>& entry : table)
    if (name && std::strcmp(entry.name, name) == 0) {
      value = entry.value;
      return true;
    }
  return false;
}

// Set up from the script when the library is loaded.
extern Device devices[DEVICES_MAX];
extern int device_count;

// The libc functions behind the model's own.
struct RealCalls {
  int (*open)(const char*, int, ...);
  int (*openat)(int, const char*, int, ...);
  int (*close)(int);
  ssize_t (*read)(int, void*, size_t);
  ssize_t (*write)(int, const void*, size_t);
  int (*ioctl)(int, unsigned long, ...);
  int (*poll)(pollfd*, nfds_t, int);
  int (*ppoll)(pollfd*, nfds_t, const timespec*, const sigset_t*);
  int (*tcsetattr)(int, int, const termios*);
  int (*tcgetattr)(int, termios*);
  int (*fstat)(int, struct stat*);
  ssize_t (*readlink)(const char*, char*, size_t);
};
const RealCalls& real();

int64_t now_us();
// One line "<microseconds> <text>" in the device's log.
void log_event(Device& d, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same with the time given.
void log_event_at(Device& d, int64_t at_us, const char* format, ...) __attribute__((format(printf, 3, 4)));

Device* device_of_path(const char* path);
Device* device_of_fd(int fd);

// The lines now: the base lines, or those of an event that is in force.
// Both take the device's lock: call them without it.
int current_lines(Device& d);
// Fires the events whose count has been reached.
void count_reached(Device& d);

// The UART.
int uart_opened(Device& d, int fd);
ssize_t uart_write(Device& d, const void* bytes, size_t n);
ssize_t uart_read(Device& d, void* bytes, size_t n);
// Whether the device takes nothing now: poll does not say writable.
bool uart_stalled(const Device& d);
int uart_ioctl(Device& d, unsigned long request, void* arg, bool& handled);
void uart_line_settings(Device& d, const termios& t);
// event: "close", or "exit" for a port the program left open.
void uart_close(Device& d, const char* event);

// What the profile's driver answers for TIOCOUTQ and TIOCSERGETLSR (false:
// it has no such call, ENOTTY), and the modem lines TIOCMGET reports, from
// the characters not yet sent (the one on the line among them).
int profile_output_count(const Device& d, std::size_t not_sent);
bool profile_line_status(Device& d, std::size_t not_sent, unsigned& lsr);
int profile_modem_lines(const Device& d, int lines);
// The error with which the profile's driver fails a modem-line read whose
// transfer failed; 0 for a driver that reads them without a transfer.
int profile_modem_read_error(const Device& d);
// The line the chip itself runs, from the settings its driver took and
// reports back: the rate in tenths of a baud and the bits of a character.
void profile_chip_line(const Device& d, const termios& t, unsigned& decibaud, unsigned& bits);
// TIOCGSERIAL and TIOCSSERIAL as the profile's driver answers them: false
// for another request, or a profile that leaves them to the terminal.
bool profile_serial_info(Device& d, unsigned long request, void* arg, int& result);
// What the profile's driver sleeps at the close, in milliseconds (logged,
// not slept); 0 for none.
int64_t profile_close_drain_ms(const Device& d);
// The driver sysfs names for the device (/sys/class/tty/<name>/device/driver
// leads to it): "ftdi_sio", "ch341-uart".
const char* profile_driver_name(const Device& d);
// The profile of a script's word; false for an unknown one.
bool profile_of_name(const char* name, Profile& profile);

// Speed codes and their rates (the rates up to 38400 baud); a code
// without a rate here is taken for 38400, and a rate more than 2% from
// every code here is BOTHER, as the kernel encodes one.
unsigned baud_of(speed_t code);
speed_t speed_near(unsigned baud);

// The line settings as the driver holds them (termios.cpp): what a
// tcsetattr leaves there, which is also what goes to the pseudo-terminal
// behind (so that its far end sees the rate the driver set), and what
// tcgetattr reports: t as the pseudo-terminal gave it, with the driver's
// control flags in it.
termios driver_set_termios(Device& d, const termios& asked);
// At each open, once the device is open: what the driver's open does to
// the settings held (cp210x_open sets the line anew).
void driver_opened(Device& d);
void driver_get_termios(Device& d, termios& t);
// The settings held now, read at the first use.
const termios& held_termios(Device& d);
// The device number of the driver's own device (ttyS, ttyUSB, ttyACM) in
// place of the pseudo-terminal's, for fstat.
void driver_device_number(const Device& d, struct stat& st);

// DCD and the hang-up (carrier.cpp). Each call of the program on the
// device first takes in a drop of DCD since its last call; a drop on a
// line without CLOCAL hangs the file up, which then answers as an
// unplugged adapter's hung-up file does (unplug.cpp).
void carrier_opened(Device& d);
void watch_carrier(Device& d);

// Line errors (line_errors.cpp): whether the characters the program reads
// now carry one, the read that delivers them as the driver and the
// terminal would, and the driver's TIOCGICOUNT (handled: false for any
// other request).
bool line_errors_due(Device& d);
ssize_t read_with_line_errors(Device& d, void* bytes, size_t n);
int line_error_ioctl(Device& d, unsigned long request, void* arg, bool& handled);
// A script's word for a line error; false for another word.
bool line_error_of_name(const char* name, LineError& error);
// What an event of a line error does when it fires: the characters from
// then on carry it.
void line_error_fired(Device& d, const Event& e);

// cdc-acm: the lines the device's notifications last reported, from the
// lines it has now; taken note of when the port opens.
int acm_notified_lines(const Device& d, int lines);
void acm_port_opened(Device& d, int lines);
bool notify_of_name(const char* name, Notify& notify);

// An unplugged adapter (unplug.cpp): what a read returns, what poll
// reports for it, and whether an ioctl fails.
ssize_t unplugged_read(const Device& d);
short unplugged_revents(const Device& d, short events);
bool unplugged_refuses(const Device& d, unsigned long request);

// The printer port. Before the open, whether the driver lets it go ahead
// (false: it fails with EBUSY); after it, what the open gave (the device's
// file, or -1 with errno); at its close, "close", or "exit" for a port the
// program left open.
bool lpt_claim(Device& d, const char* path);
int lpt_opened(Device& d, int fd);
void lpt_close(Device& d, const char* event);
ssize_t lpt_write(Device& d, const void* bytes, size_t n);
int lpt_ioctl(Device& d, unsigned long request, void* arg, bool& handled);
// A poll of USB printers alone, answered as usblp_poll does: true, with
// ready set, when every descriptor is one; false for any other poll.
bool lpt_poll(pollfd* fds, nfds_t n, int timeout_ms, int& ready);

}  // namespace hw
