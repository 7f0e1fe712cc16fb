// Drives a serial device the way the model's own tests need: opens it, sets
// the line (8N1 at the rate, or the frame given after a colon: "9600:7E1"),
// reads the settings back, writes a text at once and follows the output
// queue and the transmitter until both are empty, then shows the modem
// lines and what came in; with an empty text it shows the modem lines at
// once. The settings have CLOCAL unless ":noclocal" follows the frame. One
// line per finding on the standard output:
//   settings <rate> <data bits><parity><stop bits>  as tcgetattr reads them
//   queue <microseconds> <TIOCOUTQ> <TEMT 0/1>   whenever either changes
//   lines <TIOCMGET in hexadecimal>
//   read <bytes>
//   error <call> <errno>
//
//   hw_model_probe DEVICE BAUD[:FRAME[:noclocal]] TEXT [MODEM-BITS-TO-CLEAR [INPUT-MODES]]
//
// INPUT-MODES (c_iflag bits in hexadecimal) are set on top of raw mode, and
// the probe then waits for the far end's answer to TEXT.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr int POLL_MS = 1;
constexpr int READ_WAIT_MS = 200;
constexpr int ANSWER_WAIT_MS = 10000;  // the first byte of an answer that is coming

long long now_us() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

struct Speed {
  int baud;
  speed_t code;
};
constexpr Speed SPEEDS[] = {{110, B110},   {150, B150},   {300, B300},   {600, B600},    {1200, B1200},
                            {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200}};

speed_t speed_of(int baud) {
  for (const Speed& s : SPEEDS)
    if (s.baud == baud) return s.code;
  return B9600;
}

int baud_of(speed_t code) {
  for (const Speed& s : SPEEDS)
    if (s.code == code) return s.baud;
  return 0;
}

// "7E1" after the rate: data bits, parity N, E or O, stop bits.
void set_frame(termios& t, const char* frame) {
  if (!frame) return;
  constexpr tcflag_t SIZES[] = {CS5, CS6, CS7, CS8};
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
  if (frame[0] >= '5' && frame[0] <= '8') t.c_cflag |= SIZES[frame[0] - '5'];
  if (frame[1] == 'E') t.c_cflag |= PARENB;
  if (frame[1] == 'O') t.c_cflag |= PARENB | PARODD;
  if (frame[2] == '2') t.c_cflag |= CSTOPB;
}

void print_settings(const termios& t) {
  const tcflag_t size = t.c_cflag & CSIZE;
  const int bits = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
  const char parity = !(t.c_cflag & PARENB) ? 'N' : (t.c_cflag & PARODD) ? 'O' : 'E';
  std::printf("settings %d %d%c%d\n", baud_of(cfgetospeed(&t)), bits, parity, (t.c_cflag & CSTOPB) ? 2 : 1);
}

int error(const char* call) {
  std::printf("error %s %d\n", call, errno);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  int fd = open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return error("open");
  termios t{};
  if (tcgetattr(fd, &t) != 0) return error("tcgetattr");
  cfmakeraw(&t);
  t.c_cflag |= CREAD;
  if (std::strstr(argv[2], ":noclocal"))
    t.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);
  else
    t.c_cflag |= CLOCAL;
  const char* frame = std::strchr(argv[2], ':');
  set_frame(t, frame ? frame + 1 : nullptr);
  const bool answer_due = argc > 5;
  if (answer_due) t.c_iflag |= static_cast<tcflag_t>(std::strtoul(argv[5], nullptr, 16));
  cfsetispeed(&t, speed_of(std::atoi(argv[2])));
  cfsetospeed(&t, speed_of(std::atoi(argv[2])));
  if (tcsetattr(fd, TCSANOW, &t) != 0) return error("tcsetattr");
  if (tcgetattr(fd, &t) != 0) return error("tcgetattr");
  print_settings(t);
  if (argc > 4) {
    int bits = static_cast<int>(std::strtol(argv[4], nullptr, 16));
    if (bits != 0 && ioctl(fd, TIOCMBIC, &bits) != 0) return error("TIOCMBIC");
  }
  const std::size_t length = std::strlen(argv[3]);
  if (length == 0) {
    int lines = 0;
    if (ioctl(fd, TIOCMGET, &lines) != 0) return error("TIOCMGET");
    std::printf("lines %x\n", static_cast<unsigned>(lines));
    close(fd);
    return 0;
  }
  if (write(fd, argv[3], length) != static_cast<ssize_t>(length)) return error("write");
  int last_queue = -1, last_empty = -1;
  for (;;) {
    int queued = 0;
    unsigned lsr = 0;
    if (ioctl(fd, TIOCOUTQ, &queued) != 0) return error("TIOCOUTQ");
    if (ioctl(fd, TIOCSERGETLSR, &lsr) != 0) return error("TIOCSERGETLSR");
    const int empty = (lsr & TIOCSER_TEMT) ? 1 : 0;
    if (queued != last_queue || empty != last_empty) std::printf("queue %lld %d %d\n", now_us(), queued, empty);
    last_queue = queued;
    last_empty = empty;
    if (queued == 0 && empty) break;
    poll(nullptr, 0, POLL_MS);
  }
  int lines = 0;
  if (ioctl(fd, TIOCMGET, &lines) != 0) return error("TIOCMGET");
  std::printf("lines %x\n", static_cast<unsigned>(lines));
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, answer_due ? ANSWER_WAIT_MS : READ_WAIT_MS) > 0 && (p.revents & POLLIN)) {
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) return error("read");
    std::printf("read ");
    std::fwrite(buffer, 1, static_cast<std::size_t>(n), stdout);  // NUL and 0xFF too
    std::printf("\n");
  }
  close(fd);
  return 0;
}
