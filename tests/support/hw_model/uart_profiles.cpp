// What each driver behind a serial device answers, written from the Linux
// drivers' own source:
//  - uart16550: drivers/tty/serial/serial_core.c. uart_chars_in_buffer
//    counts the transmit buffer exactly; uart_get_lsr_info reports
//    TIOCSER_TEMT once the transmitter has sent its last bit.
//  - generic: drivers/usb/serial/generic.c. usb_serial_generic_chars_in_buffer
//    is the write FIFO plus the bytes of the transfers in flight
//    (port->tx_bytes), and a transfer completes once the adapter has taken
//    its bytes into its own buffer, while it still sends them: the count
//    drops to 0 early. No TIOCSERGETLSR (ENOTTY). pl2303.c and ch341.c
//    write through these same functions.
//  - ftdi: drivers/usb/serial/ftdi_sio.c. The generic count; get_lsr_info
//    reports priv->transmit_empty, which ftdi_process_packet takes from the
//    status bytes of each bulk-in packet, sent every latency-timer period
//    (16 ms by default): up to 16 ms stale. ftdi_tiocmget asks the adapter
//    with a control transfer each time (ftdi_get_modem_status), and a
//    transfer that fails (a stall, a time-out, a protocol error on the bus)
//    fails the read with EIO: ftdi_get_modem_status turns a short answer
//    into EIO and passes the rest through usb_translate_errors, which
//    makes every error but ENOMEM, ENODEV and EOPNOTSUPP an EIO.
//    The chip runs the rate that ftdi_232bm_baud_base_to_divisor encodes
//    (the 232BM and later, from a 48 MHz base): a divisor of 14 whole bits
//    and a fraction of eighths in the 3 bits above, with no lower limit,
//    so that below 184 baud the whole part runs into the fraction's bits
//    (110 baud is sent at 275.5, 150 at 829.5) while the settings, which
//    get_ftdi_divisor does not change, still read back as asked.
//    TIOCSSERIAL (set_serial_info) lets a user change ASYNC_LOW_LATENCY,
//    and write_latency_timer then sets a 1 ms timer with it, the driver's
//    own (16 ms) without; get_serial_info reports the flags.
//    The generic profile stands for pl2303 at the close: pl2303_port_probe
//    gives the port a drain delay of 256, which drivers/tty/tty_port.c
//    tty_port_drain_delay sleeps at the last close: 2 s at 1200 baud or
//    below, else 10 * 256 bits at the rate, at least 100 ms.
//  - ch341: drivers/usb/serial/ch341.c, as generic. ch341_set_baudrate_lcr
//    writes the data bits, parity and stop bits only on a chip of version
//    0x30 or later (ch341_configure reads it; the script's "ch341-version"):
//    an older one runs 8N1 whatever the settings, which read back as asked.
//  - cp210x: drivers/usb/serial/cp210x.c. The generic count, no
//    TIOCSERGETLSR. cp210x_tiocmget reads the modem status register with a
//    control transfer (cp210x_read_u8_reg), whose error it passes through
//    as it comes: EPROTO, EPIPE or ETIMEDOUT (the model fails with EPROTO).
//    The other drivers here read their lines from what the device last
//    reported, without a transfer, and such a read does not fail.
//  - cdc_acm: drivers/usb/class/cdc-acm.c. acm_tty_chars_in_buffer counts
//    every busy write buffer whole, (ACM_NW - free buffers) * writesize,
//    1280 bytes on a full-speed device with 64-byte packets, "inaccurate
//    (overcounts)" in its own comment. acm_tty_write puts each write in a
//    buffer of its own and submits it at once; the buffer is free again
//    when its transfer completes (acm_write_bulk, acm_write_done). The host
//    schedules bulk transfers in the bus's frames, 1 ms apart at full speed,
//    so a write is counted until the frame after it has begun, and for as
//    long as the device's own buffer has no room for it; no TIOCSERGETLSR; acm_tty_tiocmget
//    always reports CTS, and DSR, DCD and RI from acm->ctrlin, which only
//    the device's serial-state notifications set (acm_process_notification;
//    it is zeroed when the device is probed): a device that never sends
//    one reads DSR off, and one whose lines change without one reads as it
//    last said. When the device notifies is its own firmware's choice; the
//    script says it with "notify".
#include <linux/serial.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tests/support/hw_model/model.h"

namespace hw {
namespace {

// Bytes a USB adapter takes into its own buffer at once.
constexpr std::size_t ADAPTER_BUFFER = 64;
// cdc-acm: ACM_NW write buffers of writesize bytes (wMaxPacketSize * 20).
constexpr int ACM_WRITE_BUFFERS = 16;
constexpr int ACM_WRITE_SIZE = 64 * 20;
// A full-speed bus's frame, in microseconds.
constexpr int64_t USB_FRAME_US = 1000;
// ftdi_sio: the latency timer's default period, in microseconds; and how
// long one control transfer takes on a full-speed bus (one 1 ms frame).
constexpr int64_t FTDI_LATENCY_US = 16000;
constexpr int64_t FTDI_LOW_LATENCY_US = 1000;
constexpr long FTDI_CONTROL_TRANSFER_NS = 1000000;
// ftdi_232bm_baud_base_to_divisor: the base, the fraction codes of each
// eighth (divfrac), and the chip's clock over its 16 samples a bit.
constexpr unsigned FTDI_BASE = 48000000;
constexpr unsigned FTDI_DIVFRAC[8] = {0, 3, 2, 4, 1, 5, 6, 7};
constexpr unsigned FTDI_WHOLE_BITS = 14;
constexpr uint64_t FTDI_CHIP_DECIBAUD = 30000000;  // 3 MBd, in tenths
// ch341_set_baudrate_lcr: the first version that takes a frame.
constexpr unsigned CH341_LCR_VERSION = 0x30;
constexpr unsigned BITS_8N1 = 10;

constexpr Named<Profile> NAMES[] = {{"16550", Profile::uart16550}, {"generic", Profile::generic},
                                    {"ftdi", Profile::ftdi},       {"cp210x", Profile::cp210x},
                                    {"cdc-acm", Profile::cdc_acm}, {"ch341", Profile::ch341}};
// The drivers' names as they register them (the usb_serial_driver's, or
// the tty's platform driver): what sysfs leads to.
constexpr Named<Profile> DRIVER_NAMES[] = {{"serial8250", Profile::uart16550}, {"pl2303", Profile::generic},
                                           {"ftdi_sio", Profile::ftdi},        {"cp210x", Profile::cp210x},
                                           {"cdc_acm", Profile::cdc_acm},      {"ch341-uart", Profile::ch341}};

// The rate, in tenths of a baud, of the divisor that
// ftdi_232bm_baud_base_to_divisor gives the chip for a rate asked.
unsigned ftdi_chip_decibaud(unsigned baud) {
  const unsigned divisor3 = (FTDI_BASE + baud) / (2 * baud);  // DIV_ROUND_CLOSEST
  unsigned divisor = (divisor3 >> 3) | FTDI_DIVFRAC[divisor3 & 7] << FTDI_WHOLE_BITS;
  if (divisor == 1)
    divisor = 0;
  else if (divisor == 0x4001)
    divisor = 1;
  // The chip's own reading: 14 whole bits, the fraction's code above; 0
  // and 1 are its two fastest rates.
  if (divisor == 0) return FTDI_CHIP_DECIBAUD;
  if (divisor == 1) return FTDI_CHIP_DECIBAUD * 2 / 3;
  const unsigned whole = divisor & ((1u << FTDI_WHOLE_BITS) - 1);
  const unsigned code = (divisor >> FTDI_WHOLE_BITS) & 7;
  unsigned eighths = 0;
  while (FTDI_DIVFRAC[eighths] != code) ++eighths;
  return static_cast<unsigned>(FTDI_CHIP_DECIBAUD * 8 / (whole * 8 + eighths));
}

// on-change: at every change of its lines, the first when the port opens
// and the host raises DTR and RTS (acm_port_dtr_rts); at-open: that first
// one alone; never: none at all.
constexpr Named<Notify> NOTIFY_NAMES[] = {
    {"on-change", Notify::on_change}, {"at-open", Notify::at_open}, {"never", Notify::never}};

}  // namespace

bool notify_of_name(const char* name, Notify& notify) { return value_of_name(NOTIFY_NAMES, name, notify); }

void acm_port_opened(Device& d, int lines) { d.notified_lines = d.notify == Notify::at_open ? lines : 0; }

int acm_notified_lines(const Device& d, int lines) {
  switch (d.notify) {
    case Notify::on_change:
      return lines;
    case Notify::at_open:
      return d.notified_lines;
    default:
      return 0;
  }
}

bool profile_of_name(const char* name, Profile& profile) { return value_of_name(NAMES, name, profile); }

int profile_output_count(const Device& d, std::size_t not_sent) {
  switch (d.profile) {
    case Profile::uart16550:
      return not_sent > 0 ? static_cast<int>(not_sent) - 1 : 0;  // the one on the line is the LSR's
    case Profile::cdc_acm: {
      // The program writes one character a call: a buffer each.
      const int64_t frame_start = now_us() / USB_FRAME_US * USB_FRAME_US;
      std::size_t busy = not_sent > ADAPTER_BUFFER ? not_sent - ADAPTER_BUFFER : 0;
      std::size_t this_frame = 0;
      for (std::size_t i = 0; i < not_sent; ++i)
        if (d.queued_us[(d.queue_head + i) % TX_QUEUE_MAX] >= frame_start) ++this_frame;
      busy = std::min(std::max(busy, this_frame), static_cast<std::size_t>(ACM_WRITE_BUFFERS));
      return static_cast<int>(busy) * ACM_WRITE_SIZE;
    }
    default:
      return not_sent > ADAPTER_BUFFER ? static_cast<int>(not_sent - ADAPTER_BUFFER) : 0;
  }
}

bool profile_line_status(Device& d, std::size_t not_sent, unsigned& lsr) {
  const bool empty = not_sent == 0;
  if (d.profile == Profile::uart16550) {
    lsr = empty ? TIOCSER_TEMT : 0;
    return true;
  }
  if (d.profile != Profile::ftdi) return false;
  // The status packet of the last latency period.
  const int64_t now = now_us();
  const int64_t latency = d.low_latency ? FTDI_LOW_LATENCY_US : FTDI_LATENCY_US;
  if (now - d.status_packet_us >= latency) {
    d.status_packet_us = now - (now - d.status_packet_us) % latency;
    d.status_packet_empty = empty;
  }
  lsr = d.status_packet_empty ? TIOCSER_TEMT : 0;
  return true;
}

int profile_modem_read_error(const Device& d) {
  switch (d.profile) {
    case Profile::ftdi:
      return EIO;
    case Profile::cp210x:
      return EPROTO;
    default:
      return 0;
  }
}

int profile_modem_lines(const Device& d, int lines) {
  if (d.profile == Profile::cdc_acm) return acm_notified_lines(d, lines) | LINE_CTS;
  if (d.profile == Profile::ftdi) {
    timespec t{0, FTDI_CONTROL_TRANSFER_NS};
    nanosleep(&t, nullptr);
  }
  return lines;
}

void profile_chip_line(const Device& d, const termios& t, unsigned& decibaud, unsigned& bits) {
  const unsigned baud = baud_of(cfgetospeed(&t));
  decibaud = d.profile == Profile::ftdi ? ftdi_chip_decibaud(baud) : baud * 10;
  if (d.profile == Profile::ch341 && d.ch341_version < CH341_LCR_VERSION) {
    bits = BITS_8N1;
    return;
  }
  bits = 1 + 1;  // start and stop
  switch (t.c_cflag & CSIZE) {
    case CS5:
      bits += 5;
      break;
    case CS6:
      bits += 6;
      break;
    case CS7:
      bits += 7;
      break;
    default:
      bits += 8;
      break;
  }
  if (t.c_cflag & PARENB) ++bits;
  if (t.c_cflag & CSTOPB) ++bits;
}

bool profile_serial_info(Device& d, unsigned long request, void* arg, int& result) {
  if (d.profile != Profile::ftdi || (request != TIOCGSERIAL && request != TIOCSSERIAL)) return false;
  serial_struct* info = static_cast<serial_struct*>(arg);
  result = 0;
  if (request == TIOCGSERIAL) {
    *info = serial_struct{};
    info->flags = d.low_latency ? ASYNC_LOW_LATENCY : 0;
    return true;
  }
  if (d.low_latency_refused) {
    errno = EPERM;
    result = -1;
    return true;
  }
  const bool low = (info->flags & ASYNC_LOW_LATENCY) != 0;
  if (low != d.low_latency)
    log_event(d, "latency %lld ms", static_cast<long long>((low ? FTDI_LOW_LATENCY_US : FTDI_LATENCY_US) / 1000));
  d.low_latency = low;
  return true;
}

int64_t profile_close_drain_ms(const Device& d) {
  constexpr int64_t DRAIN_DELAY = 256, SLOW_RATE = 1200, SLOW_MS = 2000, LEAST_MS = 100;
  if (d.profile != Profile::generic || d.line_baud == 0) return 0;
  if (d.line_baud <= SLOW_RATE) return SLOW_MS;
  return std::max(LEAST_MS, 10 * DRAIN_DELAY * 1000 / static_cast<int64_t>(d.line_baud));
}

const char* profile_driver_name(const Device& d) {
  for (const Named<Profile>& entry : DRIVER_NAMES)
    if (entry.value == d.profile) return entry.name;
  return "";
}

}  // namespace hw
