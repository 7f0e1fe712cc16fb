// The model's devices, read from its script when the library is loaded,
// their logs, and the scripted events.
//
// The script, one statement a line ("#" starts a comment):
//   uart PATH            a UART at the device path the program opens (a
//                        pseudo-terminal, whose far end is the instrument)
//   lpt PATH             a parallel printer port at PATH; the file there
//                        receives what the printer takes
//   log PATH             the log of the device above
//   lines WORD...        its modem input lines at first: dsr cts dcd ri, or
//                        none (default: dsr cts dcd)
//   status STATE         the printer's state at first: ready (default),
//                        busy, paper-out, off-line or error
//   open-error NAME      opening the device fails: EBUSY, EACCES or ENOENT
//   profile NAME         the driver behind a UART: 16550 (default), generic,
//                        ftdi, cp210x or cdc-acm (see uart_profiles.cpp)
//   part NAME            the part behind a cp210x profile: cp2101, cp2102
//                        (default), cp2103, cp2104, cp2105-eci, cp2105-sci,
//                        cp2108 or cp2102n (see termios.cpp)
//   clocal on|off        CLOCAL in the settings the device has at the first
//                        open, as the last program left them (default: as
//                        the pseudo-terminal has it)
//   dcd-follows-dtr      a cable that loops DTR back to DCD: DCD is on while
//                        the program's DTR is (see carrier.cpp)
//   far-rate BAUD        the far end sends at BAUD: at any other rate of
//                        the line its characters come with framing errors
//                        (see line_errors.cpp)
//   notify WHEN          when a cdc-acm device sends the notifications its
//                        DSR, DCD and RI come from: on-change (default),
//                        at-open or never (see uart_profiles.cpp)
//   driver NAME          the driver behind a printer port: lp (default) or
//                        usblp (see lpt.cpp)
//   abort-refused        the printer's driver refuses LPABORT (EINVAL)
//   time-scale N         the printer driver's own waits (lp's 10 s sleep,
//                        its 40 ms of polling) last 1/N of their time
//   at COUNT N WHAT [for MS]
//                        once COUNT reaches N (sent: characters that have
//                        left the transmitter; received: characters the
//                        program has read; accepted: bytes the printer took;
//                        offered: writes to the printer, counted as each
//                        comes, before the driver looks at the printer),
//                        WHAT holds, for MS milliseconds or for good: "lines
//                        WORD...", "status STATE", "unplug" (calls fail with
//                        EIO; a USB printer's with ENODEV: see lpt.cpp) or
//                        "unplug hung-up" (a read returns 0: see
//                        unplug.cpp); or the next K characters from the far
//                        end (default 1) come with a line error: "framing
//                        [K]", "parity [K]", "break" (for the character it
//                        cuts) or "overrun [K]" (which loses them); or
//                        "modem-read-fails [K]": the next K reads of the
//                        modem lines fail as the driver fails one whose
//                        transfer failed (see uart_profiles.cpp); or
//                        "stall for MS": the device takes nothing written
//                        to it for MS milliseconds (see uart.cpp)
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "tests/support/hw_model/model.h"

namespace hw {

Device devices[DEVICES_MAX];
int device_count = 0;

namespace {

constexpr std::size_t SCRIPT_MAX = 8192;
constexpr std::size_t LOG_LINE_MAX = 256;
constexpr int64_t US_PER_MS = 1000;

RealCalls calls;

template <typename F>
void find(F& slot, const char* name) {
  slot = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

struct Word {
  const char* name;
  int value;
};
constexpr Word MODEM_WORDS[] = {{"dsr", LINE_DSR}, {"cts", LINE_CTS}, {"dcd", LINE_DCD}, {"ri", LINE_RI}, {"none", 0}};
// A printer's lines in each state: busy is the busy line alone; a printer
// out of paper or in error also holds its error line, and one off line is
// neither selected nor ready.
constexpr Word PRINTER_STATES[] = {
    {"ready", LP_NOT_BUSY | LP_NOT_ACK | LP_SELECTED | LP_NOT_ERROR},
    {"busy", LP_NOT_ACK | LP_SELECTED | LP_NOT_ERROR},
    {"paper-out", LP_NOT_ACK | LP_PAPER_OUT | LP_SELECTED},
    {"off-line", LP_NOT_ACK | LP_NOT_ERROR},
    {"error", LP_NOT_ACK | LP_SELECTED},
};
constexpr Word ERRORS[] = {{"EBUSY", EBUSY}, {"EACCES", EACCES}, {"ENOENT", ENOENT}};
constexpr Word SWITCH_WORDS[] = {{"on", 1}, {"off", 0}};
constexpr Word CP210X_PARTS[] = {
    {"cp2101", static_cast<int>(Cp210xPart::cp2101)},         {"cp2102", static_cast<int>(Cp210xPart::cp2102)},
    {"cp2103", static_cast<int>(Cp210xPart::cp2103)},         {"cp2104", static_cast<int>(Cp210xPart::cp2104)},
    {"cp2105-eci", static_cast<int>(Cp210xPart::cp2105_eci)}, {"cp2105-sci", static_cast<int>(Cp210xPart::cp2105_sci)},
    {"cp2108", static_cast<int>(Cp210xPart::cp2108)},         {"cp2102n", static_cast<int>(Cp210xPart::cp2102n)}};
constexpr Word COUNTS[] = {{"sent", static_cast<int>(Count::sent)},
                           {"received", static_cast<int>(Count::received)},
                           {"accepted", static_cast<int>(Count::accepted)},
                           {"offered", static_cast<int>(Count::offered)}};
constexpr Word PRINTER_DRIVERS[] = {{"lp", static_cast<int>(PrinterDriver::lp)},
                                    {"usblp", static_cast<int>(PrinterDriver::usblp)}};

[[noreturn]] void bad_script(int line, const char* why) {
  std::fprintf(stderr, "hw model: line %d of the script: %s\n", line, why);
  std::exit(125);
}

bool lookup(const Word* words, std::size_t n, const char* name, int& value) {
  for (std::size_t i = 0; i < n; ++i)
    if (std::strcmp(words[i].name, name) == 0) {
      value = words[i].value;
      return true;
    }
  return false;
}

template <std::size_t N>
int word_value(const Word (&words)[N], const char* name, int line) {
  int value = 0;
  if (!name || !lookup(words, N, name, value)) bad_script(line, "unknown word");
  return value;
}

// Modem words up to the end of the line or "for".
int modem_lines(char*& save, int line, char*& next) {
  int lines = 0;
  while ((next = strtok_r(nullptr, " \t", &save)) && std::strcmp(next, "for") != 0)
    lines |= word_value(MODEM_WORDS, next, line);
  return lines;
}

void parse_event(Device& d, char*& save, int line) {
  if (d.event_count == EVENTS_MAX) bad_script(line, "too many events");
  Event& e = d.events[d.event_count++];
  e = Event{};
  e.count = static_cast<Count>(word_value(COUNTS, strtok_r(nullptr, " \t", &save), line));
  const char* number = strtok_r(nullptr, " \t", &save);
  if (!number) bad_script(line, "a count is missing");
  e.after = std::strtoull(number, nullptr, 10);
  const char* what = strtok_r(nullptr, " \t", &save);
  char* next = nullptr;
  if (what && std::strcmp(what, "unplug") == 0) {
    e.unplug = true;
    next = strtok_r(nullptr, " \t", &save);
    if (next && std::strcmp(next, "hung-up") == 0) {
      e.hung_up = true;
      next = strtok_r(nullptr, " \t", &save);
    }
  } else if (what && std::strcmp(what, "stall") == 0) {
    e.stall = true;
    next = strtok_r(nullptr, " \t", &save);
  } else if (what && std::strcmp(what, "modem-read-fails") == 0) {
    e.failed_modem_reads = 1;
    next = strtok_r(nullptr, " \t", &save);
    if (next && std::isdigit(static_cast<unsigned char>(next[0]))) {
      e.failed_modem_reads = std::atoi(next);
      next = strtok_r(nullptr, " \t", &save);
    }
  } else if (line_error_of_name(what, e.error)) {
    e.error_chars = 1;
    next = strtok_r(nullptr, " \t", &save);
    if (next && std::isdigit(static_cast<unsigned char>(next[0]))) {
      e.error_chars = std::atoi(next);
      next = strtok_r(nullptr, " \t", &save);
    }
  } else if (what && std::strcmp(what, "lines") == 0) {
    e.lines = modem_lines(save, line, next);
  } else if (what && std::strcmp(what, "status") == 0) {
    e.lines = word_value(PRINTER_STATES, strtok_r(nullptr, " \t", &save), line);
    next = strtok_r(nullptr, " \t", &save);
  } else {
    bad_script(line, "an event is lines, status, unplug, stall, modem-read-fails or a line error");
  }
  if (next && std::strcmp(next, "for") == 0) {
    const char* ms = strtok_r(nullptr, " \t", &save);
    if (!ms) bad_script(line, "\"for\" wants milliseconds");
    e.for_us = std::strtoll(ms, nullptr, 10) * US_PER_MS;
  }
}

// The statements that change a printer port's driver; false for any other.
bool parse_printer_statement(Device& d, const char* key, char*& save, int line) {
  if (std::strcmp(key, "driver") == 0) {
    d.driver = static_cast<PrinterDriver>(word_value(PRINTER_DRIVERS, strtok_r(nullptr, " \t", &save), line));
  } else if (std::strcmp(key, "abort-refused") == 0) {
    d.abort_refused = true;
  } else if (std::strcmp(key, "time-scale") == 0) {
    const char* number = strtok_r(nullptr, " \t", &save);
    d.time_scale = number ? std::atoi(number) : 0;
    if (d.time_scale < 1) bad_script(line, "time-scale wants a whole number from 1");
  } else {
    return false;
  }
  if (d.kind != Kind::lpt) bad_script(line, "a printer port's statement on a UART");
  return true;
}

void parse_line(char* text, int line) {
  char* save = nullptr;
  const char* key = strtok_r(text, " \t", &save);
  if (!key || key[0] == '#') return;
  Device* d = device_count > 0 ? &devices[device_count - 1] : nullptr;
  if (std::strcmp(key, "uart") == 0 || std::strcmp(key, "lpt") == 0) {
    if (device_count == DEVICES_MAX) bad_script(line, "too many devices");
    const char* path = strtok_r(nullptr, " \t", &save);
    if (!path || std::strlen(path) > PATH_MAX_CHARS) bad_script(line, "a device wants its path");
    d = &devices[device_count++];
    d->kind = key[0] == 'u' ? Kind::uart : Kind::lpt;
    std::strcpy(d->path, path);
    d->base_lines =
        d->kind == Kind::uart ? (LINE_DSR | LINE_CTS | LINE_DCD) : word_value(PRINTER_STATES, "ready", line);
    return;
  }
  if (!d) bad_script(line, "a device comes first");
  if (std::strcmp(key, "log") == 0) {
    const char* path = strtok_r(nullptr, " \t", &save);
    if (!path) bad_script(line, "log wants a path");
    d->log_fd = calls.open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (d->log_fd < 0) bad_script(line, "the log does not open");
  } else if (std::strcmp(key, "lines") == 0) {
    char* next = nullptr;
    d->base_lines = modem_lines(save, line, next);
  } else if (std::strcmp(key, "status") == 0) {
    d->base_lines = word_value(PRINTER_STATES, strtok_r(nullptr, " \t", &save), line);
  } else if (std::strcmp(key, "open-error") == 0) {
    d->open_error = word_value(ERRORS, strtok_r(nullptr, " \t", &save), line);
  } else if (std::strcmp(key, "profile") == 0) {
    if (!profile_of_name(strtok_r(nullptr, " \t", &save), d->profile)) bad_script(line, "unknown profile");
  } else if (std::strcmp(key, "part") == 0) {
    d->cp210x_part = static_cast<Cp210xPart>(word_value(CP210X_PARTS, strtok_r(nullptr, " \t", &save), line));
  } else if (std::strcmp(key, "ch341-version") == 0) {
    const char* version = strtok_r(nullptr, " \t", &save);
    if (!version) bad_script(line, "ch341-version wants a number");
    d->ch341_version = static_cast<unsigned>(std::strtoul(version, nullptr, 0));
  } else if (std::strcmp(key, "low-latency") == 0) {
    const char* what = strtok_r(nullptr, " \t", &save);
    if (!what || std::strcmp(what, "refused") != 0) bad_script(line, "low-latency wants refused");
    d->low_latency_refused = true;
  } else if (std::strcmp(key, "clocal") == 0) {
    d->clocal_at_first = word_value(SWITCH_WORDS, strtok_r(nullptr, " \t", &save), line);
  } else if (std::strcmp(key, "dcd-follows-dtr") == 0) {
    d->dcd_follows_dtr = true;
  } else if (std::strcmp(key, "far-rate") == 0) {
    const char* baud = strtok_r(nullptr, " \t", &save);
    if (!baud) bad_script(line, "far-rate wants a rate");
    d->far_baud = static_cast<unsigned>(std::strtoul(baud, nullptr, 10));
  } else if (std::strcmp(key, "notify") == 0) {
    if (!notify_of_name(strtok_r(nullptr, " \t", &save), d->notify)) bad_script(line, "unknown notify");
  } else if (std::strcmp(key, "at") == 0) {
    parse_event(*d, save, line);
  } else if (!parse_printer_statement(*d, key, save, line)) {
    bad_script(line, "unknown statement");
  }
}

void read_script(const char* path) {
  static char text[SCRIPT_MAX + 1];
  int fd = calls.open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) bad_script(0, "the script does not open");
  ssize_t n = calls.read(fd, text, SCRIPT_MAX);
  calls.close(fd);
  if (n < 0) bad_script(0, "the script cannot be read");
  text[n] = '\0';
  int line = 1;
  for (char* start = text; *start; ++line) {
    char* end = std::strchr(start, '\n');
    if (end) *end = '\0';
    parse_line(start, line);
    if (!end) break;
    start = end + 1;
  }
}

__attribute__((constructor)) void load() {
  find(calls.open, "open");
  find(calls.openat, "openat");
  find(calls.close, "close");
  find(calls.read, "read");
  find(calls.write, "write");
  find(calls.ioctl, "ioctl");
  find(calls.poll, "poll");
  find(calls.ppoll, "ppoll");
  find(calls.tcsetattr, "tcsetattr");
  find(calls.tcgetattr, "tcgetattr");
  find(calls.fstat, "fstat");
  find(calls.readlink, "readlink");
  if (const char* script = std::getenv(SCRIPT_ENV)) read_script(script);
}

// A port the program leaves open is closed by the system at its exit; what
// had not left by then is lost.
__attribute__((destructor)) void unload() {
  for (int i = 0; i < device_count; ++i)
    if (devices[i].kind == Kind::uart && devices[i].fd >= 0) uart_close(devices[i], "exit");
  for (int i = 0; i < device_count; ++i)
    if (devices[i].kind == Kind::lpt && devices[i].fd >= 0) lpt_close(devices[i], "exit");
}

}  // namespace

const RealCalls& real() { return calls; }

int64_t now_us() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

namespace {

void log_line(Device& d, int64_t at_us, const char* format, va_list args) {
  if (d.log_fd < 0) return;
  char text[LOG_LINE_MAX];
  int head = std::snprintf(text, sizeof text, "%lld ", static_cast<long long>(at_us));
  int body = std::vsnprintf(text + head, sizeof text - static_cast<std::size_t>(head) - 1, format, args);
  std::size_t length = static_cast<std::size_t>(head) + static_cast<std::size_t>(body > 0 ? body : 0);
  if (length > sizeof text - 2) length = sizeof text - 2;
  text[length++] = '\n';
  calls.write(d.log_fd, text, length);
}

}  // namespace

void log_event(Device& d, const char* format, ...) {
  va_list args;
  va_start(args, format);
  log_line(d, now_us(), format, args);
  va_end(args);
}

void log_event_at(Device& d, int64_t at_us, const char* format, ...) {
  va_list args;
  va_start(args, format);
  log_line(d, at_us, format, args);
  va_end(args);
}

Device* device_of_path(const char* path) {
  for (int i = 0; i < device_count; ++i)
    if (path && std::strcmp(devices[i].path, path) == 0) return &devices[i];
  return nullptr;
}

Device* device_of_fd(int fd) {
  for (int i = 0; i < device_count; ++i)
    if (fd >= 0 && devices[i].fd == fd) return &devices[i];
  return nullptr;
}

int current_lines(Device& d) {
  pthread_mutex_lock(&d.lock);
  int lines = d.base_lines;
  const int64_t now = now_us();
  for (int i = 0; i < d.event_count; ++i) {
    const Event& e = d.events[i];
    if (e.fired && !e.unplug && e.error == LineError::none && e.failed_modem_reads == 0 && !e.stall &&
        (e.for_us == 0 || now < e.until_us))
      lines = e.lines;
  }
  if (d.dcd_follows_dtr) lines = (lines & ~LINE_DCD) | ((d.control_lines & TIOCM_DTR) ? LINE_DCD : 0);
  pthread_mutex_unlock(&d.lock);
  return lines;
}

namespace {

uint64_t count_of(const Device& d, Count count) {
  switch (count) {
    case Count::sent:
      return d.sent;
    case Count::received:
      return d.received;
    case Count::accepted:
      return d.accepted;
    case Count::offered:
      return d.offered;
  }
  return 0;
}

}  // namespace

void count_reached(Device& d) {
  pthread_mutex_lock(&d.lock);
  for (int i = 0; i < d.event_count; ++i) {
    Event& e = d.events[i];
    const uint64_t count = count_of(d, e.count);
    if (e.fired || count < e.after) continue;
    e.fired = true;
    e.until_us = now_us() + e.for_us;
    if (e.unplug) {
      d.hung_up = e.hung_up;
      d.unplugged = true;
      log_event(d, e.hung_up ? "unplug hung-up" : "unplug");
    } else if (e.error != LineError::none) {
      line_error_fired(d, e);
    } else if (e.failed_modem_reads > 0) {
      d.modem_reads_to_fail += e.failed_modem_reads;
    } else if (e.stall) {
      d.stalled_until_us = e.until_us;
      log_event(d, "stall for %lld", static_cast<long long>(e.for_us));
    } else {
      log_event(d, "lines %02x for %lld", static_cast<unsigned>(e.lines), static_cast<long long>(e.for_us));
    }
  }
  pthread_mutex_unlock(&d.lock);
}

}  // namespace hw
