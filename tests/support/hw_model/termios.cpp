// The line settings as a UART's driver holds them. The kernel keeps the
// termios a program sets, after the driver has changed what it cannot do
// (drivers/tty/tty_ioctl.c, tty_set_termios: the new settings go in, then
// the driver's set_termios may rewrite them), and tcgetattr reports that.
// A terminal keeps its settings from one open to the next
// (drivers/tty/tty_io.c, tty_init_termios takes the ones saved at the last
// release), so what the last user left, CLOCAL among them, is what the
// next open starts from; the script's "clocal" gives that.
//
// Only the cp210x profile changes what it is given here; the others take
// the settings as asked.
//  - cp210x: drivers/usb/serial/cp210x.c, cp210x_set_termios. Nothing is
//    changed when no hardware setting changed (cp210x_termios_change); a
//    new output rate goes through cp210x_change_speed: clamped to the
//    part's least and greatest rate (cp210x_init_max_speed), then the
//    rate the part really runs at (cp210x_get_actual_rate for the parts
//    with use_actual_rate, else below 1 Mbaud the rate of AN205 Table 1,
//    cp210x_get_an205_rate), which tty_encode_baud_rate puts back in the
//    settings. A CP2101 "only supports CS8, 1 stop bit and non-stick
//    parity": CSIZE, CSTOPB and CMSPAR are cleared and CS8 set, while
//    PARENB and PARODD stay as asked.
#include <climits>

#include <sys/sysmacros.h>

#include "tests/support/hw_model/model.h"

namespace hw {
namespace {

struct PartRates {
  Cp210xPart part;
  unsigned min_speed;
  unsigned max_speed;
  bool use_actual_rate;
};
// cp210x.c, cp210x_init_max_speed (min_speed is 300 but for the CP2105's
// second interface, SCI).
constexpr PartRates PARTS[] = {
    {Cp210xPart::cp2101, 300, 921600, false},     {Cp210xPart::cp2102, 300, 1000000, false},
    {Cp210xPart::cp2103, 300, 1000000, false},    {Cp210xPart::cp2104, 300, 2000000, true},
    {Cp210xPart::cp2105_eci, 300, 2000000, true}, {Cp210xPart::cp2105_sci, 2400, 921600, false},
    {Cp210xPart::cp2108, 300, 2000000, false},    {Cp210xPart::cp2102n, 300, 3000000, true},
};

// cp210x.c, cp210x_an205_table1: a rate, and the highest request it is
// the rate of.
struct An205Rate {
  unsigned rate;
  unsigned high;
};
constexpr An205Rate AN205_TABLE[] = {
    {300, 300},       {600, 600},       {1200, 1200},     {1800, 1800},     {2400, 2400},       {4000, 4000},
    {4800, 4803},     {7200, 7207},     {9600, 9612},     {14400, 14428},   {16000, 16062},     {19200, 19250},
    {28800, 28912},   {38400, 38601},   {51200, 51558},   {56000, 56280},   {57600, 58053},     {64000, 64111},
    {76800, 77608},   {115200, 117028}, {128000, 129347}, {153600, 156868}, {230400, 237832},   {250000, 254234},
    {256000, 273066}, {460800, 491520}, {500000, 567138}, {576000, 670254}, {921600, UINT_MAX},
};
constexpr unsigned AN205_LIMIT = 1000000;  // cp210x_change_speed: the table below this

// cp210x.c, cp210x_get_actual_rate: a 48 MHz clock divided by 2, by a
// prescaler of 4 for a rate up to 365 baud, and by the nearest whole
// divisor.
constexpr unsigned ACTUAL_RATE_CLOCK = 48000000;
constexpr unsigned PRESCALE_LIMIT = 365;
constexpr unsigned SLOW_PRESCALE = 4;

// The device numbers of the drivers' own devices (include/uapi/linux/major.h
// TTY_MAJOR with the first ttyS minor, 64; usb-serial.c SERIAL_TTY_MAJOR;
// cdc-acm.h ACM_TTY_MAJOR).
constexpr unsigned UART_MAJOR = 4, UART_MINOR = 64;
constexpr unsigned USB_SERIAL_MAJOR = 188;
constexpr unsigned ACM_MAJOR = 166;

const PartRates& part_rates(Cp210xPart part) {
  for (const PartRates& p : PARTS)
    if (p.part == part) return p;
  return PARTS[1];
}

unsigned an205_rate(unsigned baud) {
  for (const An205Rate& r : AN205_TABLE)
    if (baud <= r.high) return r.rate;
  return AN205_TABLE[sizeof AN205_TABLE / sizeof AN205_TABLE[0] - 1].rate;
}

unsigned actual_rate(unsigned baud) {
  const unsigned prescale = baud <= PRESCALE_LIMIT ? SLOW_PRESCALE : 1;
  const unsigned step = 2 * prescale * baud;
  const unsigned div = (ACTUAL_RATE_CLOCK + step / 2) / step;  // DIV_ROUND_CLOSEST
  return ACTUAL_RATE_CLOCK / (2 * prescale * div);
}

// cp210x_change_speed.
unsigned cp210x_rate(Cp210xPart part, unsigned asked) {
  const PartRates& p = part_rates(part);
  unsigned baud = asked < p.min_speed ? p.min_speed : asked > p.max_speed ? p.max_speed : asked;
  if (p.use_actual_rate)
    baud = actual_rate(baud);
  else if (baud < AN205_LIMIT)
    baud = an205_rate(baud);
  return baud;
}

// drivers/tty/tty_ioctl.c, tty_termios_hw_change: the rates, or a control
// flag other than HUPCL, CREAD and CLOCAL.
bool hardware_change(const termios& a, const termios& b) {
  constexpr tcflag_t SOFT_FLAGS = HUPCL | CREAD | CLOCAL;
  return cfgetispeed(&a) != cfgetispeed(&b) || cfgetospeed(&a) != cfgetospeed(&b) ||
         ((a.c_cflag ^ b.c_cflag) & ~SOFT_FLAGS) != 0;
}

// cp210x_set_termios, on what tty_set_termios has already put in place;
// old is nullptr at the open (cp210x_open), which sets the line whatever
// it was.
termios cp210x_set_termios(Cp210xPart part, const termios& asked, const termios* old) {
  termios t = asked;
  if (old && !hardware_change(t, *old)) return t;
  if (!old || cfgetospeed(&t) != cfgetospeed(old)) {
    const speed_t speed = speed_near(cp210x_rate(part, baud_of(cfgetospeed(&t))));
    cfsetospeed(&t, speed);
    cfsetispeed(&t, speed);
  }
  if (part == Cp210xPart::cp2101) {
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | CMSPAR);
    t.c_cflag |= CS8;
  }
  return t;
}

}  // namespace

const termios& held_termios(Device& d) {
  if (!d.termios_known) {
    d.termios_known = real().tcgetattr(d.fd, &d.held_termios) == 0;
    if (d.clocal_at_first == 0) d.held_termios.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);
    if (d.clocal_at_first == 1) d.held_termios.c_cflag |= CLOCAL;
  }
  return d.held_termios;
}

void driver_opened(Device& d) {
  const termios& held = held_termios(d);
  if (d.profile == Profile::cp210x) d.held_termios = cp210x_set_termios(d.cp210x_part, held, nullptr);
}

termios driver_set_termios(Device& d, const termios& asked) {
  const termios old = held_termios(d);
  d.held_termios = d.profile == Profile::cp210x ? cp210x_set_termios(d.cp210x_part, asked, &old) : asked;
  d.termios_known = true;
  return d.held_termios;
}

void driver_get_termios(Device& d, termios& t) {
  const termios& held = held_termios(d);
  t.c_cflag = held.c_cflag;
  t.c_ispeed = held.c_ispeed;
  t.c_ospeed = held.c_ospeed;
}

void driver_device_number(const Device& d, struct stat& st) {
  switch (d.profile) {
    case Profile::uart16550:
      st.st_rdev = makedev(UART_MAJOR, UART_MINOR);
      return;
    case Profile::cdc_acm:
      st.st_rdev = makedev(ACM_MAJOR, 0);
      return;
    default:
      st.st_rdev = makedev(USB_SERIAL_MAJOR, 0);
      return;
  }
}

}  // namespace hw
