// DCD, and the hang-up when it drops on a line without CLOCAL. Each driver
// hears of a change of DCD from its device and hangs the tty up on a drop,
// unless the settings have CLOCAL:
//  - uart16550: drivers/tty/serial/serial_core.c, uart_handle_dcd_change
//    calls tty_hangup while uart_dcd_enabled, which uart_change_speed turns
//    on for settings without CLOCAL (UPSTAT_DCD_ENABLE).
//  - generic: drivers/usb/serial/pl2303.c pl2303_update_line_status (and
//    ch341.c ch341_update_status) hand the change to
//    usb_serial_handle_dcd_change (generic.c), which calls tty_hangup on a
//    drop unless C_CLOCAL.
//  - ftdi: ftdi_sio.c, ftdi_process_packet does the same from the modem
//    status of each packet.
//  - cdc_acm: drivers/usb/class/cdc-acm.c, acm_process_notification: a
//    serial-state notification without DCD after one with it calls
//    tty_port_tty_hangup unless acm->clocal (which acm_tty_set_termios
//    takes from CLOCAL).
//  - cp210x: cp210x.c takes in no modem-status events (cp210x_process_char
//    leaves ES_MSR unimplemented), so DCD never hangs it up.
// tty_hangup runs __tty_hangup (drivers/tty/tty_io.c), which flushes what
// was still to be sent (tty_ldisc_hangup) and gives every file open on the
// tty hung_up_tty_fops, as a USB disconnect's hang-up does: the model then
// answers as for an adapter unplugged and hung up (unplug.cpp), until the
// file is closed; an open after it starts afresh.
//
// The kernel hears of a drop at once; the model takes it in at the
// program's next call on the device, the first moment the program could
// tell, and a drop that came and went between two calls (a scripted event
// "for" some time) counts as well.
#include "tests/support/hw_model/model.h"

namespace hw {
namespace {

// DCD as the driver hears of it: a cdc-acm device's from its notifications
// alone.
bool carrier_now(Device& d) {
  const int lines = current_lines(d);
  return ((d.profile == Profile::cdc_acm ? acm_notified_lines(d, lines) : lines) & LINE_DCD) != 0;
}

bool hangs_up_on_carrier_loss(const Device& d) { return d.profile != Profile::cp210x; }

// With DCD on at the last look: off now, or a scripted event without it
// that came since.
bool carrier_dropped(Device& d) {
  if (!d.carrier_on) return false;
  if (!carrier_now(d)) return true;
  if (d.dcd_follows_dtr) return false;  // DCD is the program's DTR, which it moves only by its calls
  bool dropped = false;
  pthread_mutex_lock(&d.lock);
  for (int i = 0; i < d.event_count; ++i) {
    const Event& e = d.events[i];
    if (e.fired && !e.unplug && e.error == LineError::none && !(e.lines & LINE_DCD) &&
        e.until_us - e.for_us >= d.carrier_seen_us)
      dropped = true;
  }
  pthread_mutex_unlock(&d.lock);
  return dropped;
}

}  // namespace

// An open raises DTR (the cable's loop then raises DCD).
void carrier_opened(Device& d) {
  d.carrier_on = d.dcd_follows_dtr || carrier_now(d);
  d.carrier_seen_us = now_us();
}

void watch_carrier(Device& d) {
  if (d.unplugged) return;
  const bool dropped = carrier_dropped(d);
  d.carrier_on = carrier_now(d);
  d.carrier_seen_us = now_us();
  if (!dropped || !hangs_up_on_carrier_loss(d) || (held_termios(d).c_cflag & CLOCAL)) return;
  d.hung_up = true;
  d.unplugged = true;
  log_event(d, "hangup");
}

}  // namespace hw
