// Line errors reach the received words: the marks the terminal puts in
// what is read, and what the driver counts of the errors it does not mark.
//
// Drivers differ in what they pass on (Linux):
//  - A UART (drivers/tty/serial/8250/8250_port.c, serial8250_read_char,
//    with the masks of serial8250_do_set_termios) flags a framing or
//    parity error only with INPCK set, a break only with BRKINT or PARMRK
//    (without them a break arrives as a plain NUL), and counts every error
//    whatever the flags.
//  - FTDI (drivers/usb/serial/ftdi_sio.c, ftdi_process_packet) flags every
//    character of a packet that came with an error, a break on its last
//    NUL, and counts each once a packet; PL2303 (pl2303.c,
//    pl2303_process_read_urb) flags every character of the transfer and
//    counts nothing (it has no get_icount); CH341 (ch341.c) passes on no
//    line errors at all; CP210x (cp210x.c, cp210x_process_lsr) flags and
//    counts them only in its event mode, which cp210x_set_termios enters
//    with INPCK set.
//  - cdc-acm (drivers/usb/class/cdc-acm.c, acm_process_notification)
//    flags a break the device notifies, and only counts the framing,
//    parity and overrun errors it notifies (acm_tty_get_icount).
//  - Every driver's overrun reaches the terminal as TTY_OVERRUN, which
//    n_tty drops (n_tty_receive_overrun): only the counts show it.
// So both are read: the marks for the character they belong to, the counts
// for what no mark shows.
#include "platform/posix/posix_backend.h"
#include "platform/serial.h"

namespace {

using plat::posix::CountedErrors;
using plat::posix::LineErrorCounts;
using plat::posix::MarkDecoder;

uint64_t grown(uint64_t now, uint64_t before) { return now > before ? now - before : 0; }

// A marked character other than a break: with no parity bit on the line
// only its framing can be wrong; with one, the counts tell which, or it is
// taken as a parity error when they cannot.
uint16_t frame_or_parity(bool parity, const CountedErrors& counted) {
  if (!parity) return plat::SERIAL_FRAMING;
  if (counted.known && counted.counts.parity == 0 && counted.counts.frame > 0) return plat::SERIAL_FRAMING;
  return plat::SERIAL_PARITY;
}

// The bits of what the driver counted over the read beyond the marks found
// in it, of the kinds it has not been seen to mark.
uint16_t unmarked_errors(const MarkDecoder& decoder, const CountedErrors& counted, uint64_t frame_parity_marks,
                         uint64_t break_marks) {
  if (!counted.known) return 0;
  const LineErrorCounts& c = counted.counts;
  uint16_t bits = 0;
  if (!decoder.frames_marked && c.frame + c.parity > frame_parity_marks) {
    if (c.frame > 0) bits |= plat::SERIAL_FRAMING;
    if (c.parity > 0) bits |= plat::SERIAL_PARITY;
  }
  if (!decoder.breaks_marked && c.breaks > break_marks) bits |= plat::SERIAL_BREAK;
  return bits;
}

}  // namespace

namespace plat::posix {

std::size_t decode_line_errors(MarkDecoder& decoder, const uint8_t* bytes, std::size_t count, bool parity,
                               const CountedErrors& counted, uint16_t* words) {
  uint64_t breaks_left = counted.known ? counted.counts.breaks : 0;
  uint64_t frame_parity_marks = 0, break_marks = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    switch (decoder.state) {
      case MarkDecoder::State::data:
        if (b == MARK_BYTE)
          decoder.state = MarkDecoder::State::escape;
        else
          words[n++] = b;
        break;
      case MarkDecoder::State::escape:
        decoder.state = MarkDecoder::State::data;
        if (b == 0) {
          decoder.state = MarkDecoder::State::marked;
        } else if (b == MARK_BYTE) {
          words[n++] = MARK_BYTE;  // a 0xFF that came as data, doubled
        } else {
          // Never written by the terminal; both bytes are kept as they came.
          words[n++] = MARK_BYTE;
          words[n++] = b;
        }
        break;
      case MarkDecoder::State::marked:
        decoder.state = MarkDecoder::State::data;
        if (b == 0 && (breaks_left > 0 || !counted.known)) {
          if (breaks_left > 0) --breaks_left;
          words[n++] = counted.known ? SERIAL_BREAK : static_cast<uint16_t>(SERIAL_BREAK | SERIAL_FRAMING);
          ++break_marks;
        } else {
          words[n++] = static_cast<uint16_t>(b | frame_or_parity(parity, counted));
          ++frame_parity_marks;
        }
        break;
    }
  }
  const uint16_t unmarked = unmarked_errors(decoder, counted, frame_parity_marks, break_marks);
  decoder.frames_marked = decoder.frames_marked || frame_parity_marks > 0;
  decoder.breaks_marked = decoder.breaks_marked || break_marks > 0;
  const uint16_t overrun = counted.known && counted.counts.overrun > 0 ? SERIAL_OVERRUN : 0;
  if (n == 0) {
    decoder.carried = static_cast<uint16_t>(decoder.carried | unmarked | overrun);
    return 0;
  }
  words[0] = static_cast<uint16_t>(words[0] | decoder.carried | overrun);
  decoder.carried = 0;
  for (std::size_t i = 0; i < n; ++i) words[i] = static_cast<uint16_t>(words[i] | unmarked);
  return n;
}

// A driver whose counts cannot be read now keeps none for this device (a
// pseudo-terminal answers ENOTTY): it is not asked again.
void start_error_counts(SerialDevice& d, bool parity) {
  d.parity = parity;
  d.counting = line_error_counts(d.fd, d.counted) ? ErrorCounting::counted : ErrorCounting::none;
}

std::size_t receive_bytes(SerialDevice& d, const uint8_t* bytes, std::size_t count) {
  CountedErrors counted{{}, false};
  LineErrorCounts now;
  if (d.counting == ErrorCounting::counted && line_error_counts(d.fd, now)) {
    counted.counts = {grown(now.frame, d.counted.frame), grown(now.parity, d.counted.parity),
                      grown(now.breaks, d.counted.breaks), grown(now.overrun, d.counted.overrun)};
    counted.known = true;
    d.counted = now;
  }
  return decode_line_errors(d.marks, bytes, count, d.parity, counted, d.input.data());
}

}  // namespace plat::posix
