// The serial service on a terminal device: line settings from the
// initialisation byte, one byte sent or received, and the status word.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_serial.h"
#include "platform/serial.h"

namespace {

using plat::posix::SerialDevice;

// The terminal speeds of the baud codes and the sizes of the word length
// codes, in the order of the initialisation byte's fields.
constexpr speed_t BAUD_SPEEDS[plat::INIT_BAUD_RATES.size()] = {B110, B150, B300, B600, B1200, B2400, B4800, B9600};
constexpr tcflag_t WORD_SIZES[4] = {CS5, CS6, CS7, CS8};
constexpr int SEND_TIMEOUT_MS = 1000;  // for a full output queue
constexpr uint16_t TX_EMPTY_BITS = plat::SERIAL_TX_EMPTY | plat::SERIAL_TX_HOLDING_EMPTY;

// Errors with which calls on a terminal fail once its device has gone.
constexpr int GONE_ERRORS[] = {EIO, ENODEV, ENXIO};

uint16_t line_status(SerialDevice& d) {
  uint16_t status = 0;
  if (!plat::posix::line_lost(d)) {
    int waiting = 0;
    if (ioctl(d.fd, FIONREAD, &waiting) != 0)
      plat::posix::note_failure(d, errno);
    else if (waiting > 0)
      status |= plat::SERIAL_DATA_READY;
  }
  int queued = 0;
  if (ioctl(d.fd, TIOCOUTQ, &queued) != 0 || queued == 0) status |= TX_EMPTY_BITS;
  return status;
}

}  // namespace

namespace plat::posix {

bool line_lost(SerialDevice& d) {
  if (d.lost) return true;
  pollfd p{d.fd, POLLIN, 0};
  if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) d.lost = true;
  return d.lost;
}

void note_failure(SerialDevice& d, int error) {
  for (int gone : GONE_ERRORS)
    if (error == gone) d.lost = true;
}

}  // namespace plat::posix

namespace plat {

// Raw bytes both ways; the modem lines are left to our own status checks
// (CLOCAL), the terminal driver's XON/XOFF is off in both directions so the
// link sees DC1 and DC3 itself, and closing does not hang up (DTR stays).
uint16_t serial_init(int port, uint8_t init_byte) {
  posix::SerialDevice* d = posix::serial_device(port);
  if (!d) return SERIAL_TIMEOUT;
  termios t;
  if (tcgetattr(d->fd, &t) != 0) {
    posix::note_failure(*d, errno);
    return SERIAL_TIMEOUT;
  }
  cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | PARMRK | IGNPAR);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL);
  t.c_cflag |= CREAD | CLOCAL | WORD_SIZES[init_byte & INIT_WORD_BITS];
  if ((init_byte & INIT_PARITY_BITS) == INIT_PARITY_ODD) t.c_cflag |= PARENB | PARODD;
  if ((init_byte & INIT_PARITY_BITS) == INIT_PARITY_EVEN) t.c_cflag |= PARENB;
  if (t.c_cflag & PARENB) t.c_iflag |= INPCK;
  if (init_byte & INIT_TWO_STOP_BITS) t.c_cflag |= CSTOPB;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  speed_t speed = BAUD_SPEEDS[init_byte >> INIT_BAUD_SHIFT];
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  if (tcsetattr(d->fd, TCSANOW, &t) != 0) {
    posix::note_failure(*d, errno);
    return SERIAL_TIMEOUT;
  }
  return static_cast<uint16_t>(line_status(*d) | posix::modem_status(*d, true));
}

uint16_t serial_send(int port, uint8_t ch) {
  posix::SerialDevice* d = posix::serial_device(port);
  if (!d) return SERIAL_TIMEOUT;
  ssize_t n = write(d->fd, &ch, 1);
  if (n < 0 && errno == EAGAIN) {
    pollfd p{d->fd, POLLOUT, 0};
    if (poll(&p, 1, SEND_TIMEOUT_MS) > 0 && (p.revents & POLLOUT)) n = write(d->fd, &ch, 1);
  }
  if (n < 0) posix::note_failure(*d, errno);
  uint16_t status = line_status(*d);
  return n == 1 ? status : static_cast<uint16_t>(status | SERIAL_TIMEOUT);
}

uint16_t serial_receive(int port) {
  posix::SerialDevice* d = posix::serial_device(port);
  if (!d || posix::line_lost(*d)) return SERIAL_TIMEOUT;
  unsigned char ch;
  ssize_t n = read(d->fd, &ch, 1);
  if (n < 0) posix::note_failure(*d, errno);
  if (n != 1) return SERIAL_TIMEOUT;
  return ch;
}

uint16_t serial_status(int port) {
  posix::SerialDevice* d = posix::serial_device(port);
  if (!d) return SERIAL_TIMEOUT;
  return static_cast<uint16_t>(line_status(*d) | posix::modem_status(*d, false));
}

bool serial_line_lost(int port) {
  posix::SerialDevice* d = posix::serial_device(port);
  return d && posix::line_lost(*d);
}

}  // namespace plat
