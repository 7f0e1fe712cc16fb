/* What the guest's scenarios need beyond busybox, built statically:
 *
 *   q57vm-helper lpflags DEV        prints lp's flags (LPGETFLAGS) in decimal
 *   q57vm-helper lpabort DEV 0|1    sets or clears LPABORT
 *   q57vm-helper printer DEV OUT CTL
 *       the printer's side of the printer gadget (DEV, /dev/g_printer0):
 *       appends what the host prints to OUT, and whenever the file CTL
 *       appears sets the status byte that it holds (e.g. 0x38) with
 *       GADGET_SET_PRINTER_STATUS, then removes it. The gadget lets one
 *       program open it at a time (f_printer.c, printer_open), so the reader
 *       and the status come from the same process. Runs until killed.
 *   q57vm-helper pty KEYS CMD ARG...
 *       runs CMD with a pseudo-terminal as its controlling terminal and
 *       standard input (its output streams as they were), and whenever the
 *       file KEYS appears types its bytes on that terminal, then removes
 *       it. Exits with CMD's exit status.
 *   q57vm-helper clock
 *       prints the monotonic clock in seconds to the microsecond, for the
 *       bench's timings (busybox's date has whole seconds alone).
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <linux/lp.h>
#include <linux/usb/g_printer.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

enum { POLL_MS = 10, BUFFER_SIZE = 4096, KEYS_MAX = 64 };
/* The printer takes its bytes as a pen plotter does, slowly: PLOTTER_TAKES
 * bytes at most every PLOTTER_PAUSE_MS, so a long plot is still going on
 * while its status changes. */
enum { PLOTTER_TAKES = 256, PLOTTER_PAUSE_MS = 20 };
_Static_assert((int)PLOTTER_TAKES <= (int)BUFFER_SIZE, "the printer's reads fit its buffer");

static int usage(void) {
  fputs("usage: q57vm-helper lpflags DEV | lpabort DEV 0|1 | printer DEV OUT CTL | pty KEYS CMD ARG... | clock\n",
        stderr);
  return 2;
}

static int open_or_say(const char* path, int flags) {
  int fd = open(path, flags);
  if (fd < 0) fprintf(stderr, "q57vm-helper: %s: %s\n", path, strerror(errno));
  return fd;
}

/* The bytes of the file at path, which is then removed; -1 when there is
 * none yet. */
static ssize_t take_file(const char* path, char* bytes, size_t size) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return -1;
  ssize_t n = read(fd, bytes, size);
  close(fd);
  unlink(path);
  return n < 0 ? 0 : n;
}

static int lp_flags(const char* dev) {
  int fd = open_or_say(dev, O_WRONLY | O_NONBLOCK);
  int flags = 0;
  if (fd < 0) return 1;
  if (ioctl(fd, LPGETFLAGS, &flags) != 0) {
    fprintf(stderr, "q57vm-helper: LPGETFLAGS: %s\n", strerror(errno));
    return 1;
  }
  printf("%d\n", flags);
  return 0;
}

static int lp_abort(const char* dev, const char* on) {
  int fd = open_or_say(dev, O_WRONLY | O_NONBLOCK);
  if (fd < 0) return 1;
  if (ioctl(fd, LPABORT, atoi(on)) != 0) {
    fprintf(stderr, "q57vm-helper: LPABORT: %s\n", strerror(errno));
    return 1;
  }
  return 0;
}

static int printer(const char* dev, const char* out_path, const char* ctl_path) {
  int fd = open_or_say(dev, O_RDWR);
  int out = open(out_path, O_WRONLY | O_CREAT | O_APPEND, 0644);
  char buffer[BUFFER_SIZE];
  if (fd < 0 || out < 0) return 1;
  for (;;) {
    char ctl[KEYS_MAX];
    ssize_t n = take_file(ctl_path, ctl, sizeof ctl - 1);
    if (n > 0) {
      ctl[n] = '\0';
      /* The request takes the byte itself, not its address
       * (f_printer.c, printer_ioctl). */
      unsigned long status = strtoul(ctl, NULL, 0) & 0xff;
      if (ioctl(fd, GADGET_SET_PRINTER_STATUS, status) < 0)
        fprintf(stderr, "q57vm-helper: GADGET_SET_PRINTER_STATUS: %s\n", strerror(errno));
    }
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, POLL_MS) <= 0) continue;
    n = read(fd, buffer, PLOTTER_TAKES);
    if (n > 0 && write(out, buffer, (size_t)n) != n) return 1;
    if (n > 0) usleep(PLOTTER_PAUSE_MS * 1000);
    /* Unbound from its controller, the gadget reads nothing until it is
     * bound again. */
    if (n <= 0) usleep(POLL_MS * 1000);
  }
}

static int pty(const char* keys_path, char** command) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 1;
  const char* slave_name = ptsname(master);
  pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    setsid();
    int slave = open(slave_name, O_RDWR);
    if (slave < 0 || ioctl(slave, TIOCSCTTY, 0) != 0) _exit(127);
    dup2(slave, 0);
    close(slave);
    close(master);
    execvp(command[0], command);
    _exit(127);
  }
  for (;;) {
    int status;
    if (waitpid(child, &status, WNOHANG) == child)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    char keys[KEYS_MAX];
    ssize_t n = take_file(keys_path, keys, sizeof keys);
    if (n > 0 && write(master, keys, (size_t)n) != n) return 1;
    /* What the program echoes to its terminal is not looked at; it is
     * drained so that it never blocks the program. */
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, POLL_MS) > 0 && (p.revents & POLLIN)) {
      char drained[BUFFER_SIZE];
      if (read(master, drained, sizeof drained) < 0) usleep(POLL_MS * 1000);
    }
  }
}

static int clock_now(void) {
  struct timespec now;
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 1;
  printf("%lld.%06ld\n", (long long)now.tv_sec, now.tv_nsec / 1000);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "clock") == 0) return clock_now();
  if (argc == 3 && strcmp(argv[1], "lpflags") == 0) return lp_flags(argv[2]);
  if (argc == 4 && strcmp(argv[1], "lpabort") == 0) return lp_abort(argv[2], argv[3]);
  if (argc == 5 && strcmp(argv[1], "printer") == 0) return printer(argv[2], argv[3], argv[4]);
  if (argc >= 4 && strcmp(argv[1], "pty") == 0) return pty(argv[2], argv + 3);
  return usage();
}
